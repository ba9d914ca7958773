// Responsiveness of the studio window while a pane floods: the window runs in-process on an X
// display while its shell `cat`s a large file, and the bench records the longest stall of the UI
// event loop (a 10 ms heartbeat), the canvas repaints per second, and how long a key typed with
// xdotool during the flood takes to reach the program in the pane. Prints the figures.
//   bench_ui_flood DIR [KIND…]   DIR holds the files to cat (KIND defaults to plain coloured utf8)
#include "app/studio/TermStudioViewModel.h"
#include "app/ui/TermStudioWindow.h"
#include "app/ui/TermWorkspaceWidget.h"
#include "app/ui/TerminalCanvasWidget.h"
#include "app/ui/TerminalPaneContainerWidget.h"
#include "bench/ui/BenchStudio.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so xdotool inherits this process's environment, DISPLAY included.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC, as Python's time.monotonic_ns()

// Sums user and system CPU time in nanoseconds for the thread or the whole process; for example, 1
// s and 250000 µs give 1250000000. Because usage is zero-initialised, a failed getrusage yields 0.
std::int64_t cpuNs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto ns = [](const timeval& t) {
        return std::int64_t(t.tv_sec) * 1'000'000'000 + std::int64_t(t.tv_usec) * 1000;
    };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// The pane program stamps arrivals with the same monotonic clock, so send and arrival times from
// the two processes can be subtracted directly.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Runs in the pane: puts the terminal in cbreak mode so every key arrives at once, logs the
// arrival time of each key byte, and cats the file (or, for "-idle", waits) in the meantime.
constexpr const char* kPaneProgram = R"PY(
import os, subprocess, sys, termios, threading, time, tty
path, log = sys.argv[1], sys.argv[2]
fd = sys.stdin.fileno()
saved = termios.tcgetattr(fd)
tty.setcbreak(fd)
out = open(log, "w", buffering=1)
def reader():
    while True:
        data = os.read(fd, 64)
        now = time.monotonic_ns()
        if not data:
            return
        for b in data:
            out.write(f"key {b} {now}\n")
threading.Thread(target=reader, daemon=True).start()
out.write(f"start {time.monotonic_ns()}\n")
if path == "-idle":
    time.sleep(1.6)
else:
    subprocess.run(["cat", path])
out.write(f"end {time.monotonic_ns()}\n")
time.sleep(0.4)
termios.tcsetattr(fd, termios.TCSAFLUSH, saved)
out.write("done\n")
)PY";

// start and end stay empty until their lines appear; keys holds each received byte with its
// arrival time in nanoseconds.
struct PaneLog {
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
    bool done = false;
    std::vector<std::pair<char, std::int64_t>> keys;
};

// Re-reads the whole file on every call, so callers can poll it while the pane program is still
// writing. Malformed lines and unknown tags are skipped, a missing file gives an empty log, and a
// repeated start or end line overwrites the earlier one.
PaneLog readPaneLog(const fs::path& path) {
    PaneLog log;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "start" || tag == "end") {
            std::int64_t ns = 0;
            if (fields >> ns) {
                (tag == "start" ? log.start : log.end) = ns;
            }
        } else if (tag == "key") {
            int byte = 0;
            std::int64_t ns = 0;
            if (fields >> byte >> ns) {
                log.keys.emplace_back(char(byte), ns);
            }
        } else if (tag == "done") {
            log.done = true;
        }
    }
    return log;
}

// The argv pointers point into args, which outlives the spawn. posix_spawnp searches PATH, and the
// call returns false when spawning fails, when the exit code is non-zero or when the process ended
// by a signal.
bool runProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Types one letter every `interval` with xdotool while the pane program runs, from a thread of
// its own so that a stalled UI thread cannot delay the sending, only the arrival.
class KeySender {
public:
    // m_thread is the last member, so m_log, m_interval and m_stop are initialised before run()
    // starts on it.
    KeySender(fs::path log, std::chrono::milliseconds interval)
        : m_log(std::move(log))
        , m_interval(interval)
        , m_thread([this] { run(); }) {}
    // run() checks m_stop only between sleeps, so the join can wait up to one interval plus one
    // xdotool run.
    ~KeySender() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // Send time of each letter, once the pane program has ended.
    std::map<char, std::int64_t> sent() {
        // Blocks until run() has returned, after which m_sent is read with no writer left.
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_sent;
    }

private:
    void run() {
        // Sending starts only once the pane program has logged its start, polling every 5 ms.
        while (!m_stop && !readPaneLog(m_log).start) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        char letter = 'a';
        // At most 26 letters, a to z. Each one is sent only if the pane log still has no end line
        // after the pause.
        while (!m_stop && letter <= 'z') {
            std::this_thread::sleep_for(m_interval);
            if (readPaneLog(m_log).end) {
                return;
            }
            // The time is recorded before xdotool is spawned, so the measured latency includes
            // xdotool's own start-up.
            m_sent[letter] = nowNs();
            if (!runProcess({"xdotool", "key", std::string(1, letter)})) {
                std::fprintf(stderr, "xdotool failed\n");
                return;
            }
            ++letter;
        }
    }

    fs::path m_log;
    std::chrono::milliseconds m_interval;
    // Atomic because the destructor sets it from the UI thread while run() reads it.
    std::atomic<bool> m_stop = false;
    std::map<char, std::int64_t> m_sent;
    std::thread m_thread;
};

// Records the UI thread's heartbeat gaps and the canvas's repaints, with their times.
class UIProbe : public QObject {
public:
    // Every 10 ms tick of a precise UI-thread timer stores the time since the previous tick, so a
    // stalled event loop shows up as a long gap; ticks at 0, 10 and 47 ms give gaps of 10 and 37
    // ms. Each tick also samples CPU times.
    explicit UIProbe(QWidget* canvas) {
        canvas->installEventFilter(this);
        m_heartbeat.setTimerType(Qt::PreciseTimer);
        m_heartbeat.setInterval(10);
        QObject::connect(&m_heartbeat, &QTimer::timeout, this, [this] {
            const std::int64_t now = nowNs();
            // The first tick has nothing before it, so it records no gap.
            if (m_lastBeat != 0) {
                m_beats.emplace_back(now, now - m_lastBeat);
            }
            m_lastBeat = now;
            m_cpu.push_back({now, cpuNs(RUSAGE_THREAD), cpuNs(RUSAGE_SELF)});
        });
        m_heartbeat.start();
    }

    // Only counts the canvas's Paint events and hands every event on, so painting itself is
    // unaffected.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            m_paints.push_back(nowNs());
        }
        return QObject::eventFilter(watched, event);
    }

    // The gaps that ended within [from, to], in milliseconds, sorted.
    std::vector<double> gapsMs(std::int64_t from, std::int64_t to) const {
        std::vector<double> gaps;
        // A gap is kept according to when it ended, so a stall that began before from but ended
        // inside the window counts in full.
        for (const auto& [at, gap] : m_beats) {
            if (at >= from && at <= to) {
                gaps.push_back(double(gap) / 1e6);
            }
        }
        std::sort(gaps.begin(), gaps.end());
        return gaps;
    }
    std::size_t paintsWithin(std::int64_t from, std::int64_t to) const {
        return std::size_t(std::count_if(m_paints.begin(), m_paints.end(),
                                         [&](std::int64_t at) { return at >= from && at <= to; }));
    }

    // CPU time of the UI thread and of the whole process between the beats nearest to the two
    // times, as shares of the wall time.
    std::pair<double, double> cpuShare(std::int64_t from, std::int64_t to) const {
        // A linear scan for the sample whose time is nearest; it is only called after the size
        // check below.
        const auto at = [this](std::int64_t time) {
            return *std::min_element(m_cpu.begin(), m_cpu.end(),
                                     [time](const auto& a, const auto& b) {
                                         return std::llabs(a.at - time) < std::llabs(b.at - time);
                                     });
        };
        if (m_cpu.size() < 2) {
            return {0, 0};
        }
        const CpuSample first = at(from);
        const CpuSample last = at(to);
        // Clamped to at least 1 ns for when both times map to the same sample, which then yields
        // shares of 0. 0.8 s of CPU over 1 s of wall time gives 0.8; the process share can exceed
        // 1 with several busy threads.
        const double wall = double(std::max<std::int64_t>(last.at - first.at, 1));
        return {double(last.thread - first.thread) / wall,
                double(last.process - first.process) / wall};
    }

private:
    struct CpuSample {
        std::int64_t at;
        std::int64_t thread;
        std::int64_t process;
    };
    std::vector<CpuSample> m_cpu;
    QTimer m_heartbeat;
    std::int64_t m_lastBeat = 0;
    // Pairs of the tick time and the gap before it, both in nanoseconds.
    std::vector<std::pair<std::int64_t, std::int64_t>> m_beats;
    std::vector<std::int64_t> m_paints;
};

// Keeps the Qt event loop running in slices of up to 20 ms while waiting, so the window paints and
// the heartbeat fires. done is checked before the deadline, so a condition that already holds
// returns true; a timeout returns false.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Nearest rank with rounding: with 10 values and p = 0.5 the index is 4.5 + 0.5 = 5, and with 101
// values and p = 0.99 it is 99. An empty list gives 0.
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return 0;
    }
    return sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv) {
    // Needs a directory argument and an X display, because both the xcb platform and xdotool use
    // it.
    if (argc < 2 || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "usage: bench_ui_flood DIR [KIND...] (on an X display)\n");
        return 2;
    }
    // Made absolute because the path is typed into the pane's shell, whose working directory can
    // differ.
    const fs::path files = fs::absolute(argv[1]);
    std::vector<std::string> kinds;
    for (int i = 2; i < argc; ++i) {
        kinds.emplace_back(argv[i]);
    }
    if (kinds.empty()) {
        kinds = {"plain", "coloured", "utf8"};
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    // The process id in the name keeps concurrent runs from sharing a work directory.
    const fs::path work =
        fs::temp_directory_path() / ("vornterm-flood-" + std::to_string(getpid()));
    fs::create_directories(work);
    std::ofstream(work / "pane.py") << kPaneProgram;

    int status = 0;
    {
        vornterm::bench::BenchStudio studio(work, vornterm::TermVaultPayload::defaultPayload(),
                                            work);
        // Studio and window live in this block, so they are destroyed before the work directory is
        // removed below.
        vornterm::TermStudioWindow window(studio.model);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::fprintf(stderr, "the window was never exposed\n");
            return 1;
        }
        const auto pane = studio.model->focusedPane();
        vornterm::TerminalCanvasWidget* canvas =
            window.workspace()->paneContainers().at(0)->canvas();
        // Waits up to 10 s for the shell session, canvas focus and the pane's row count.
        if (!pumpUntil(
                [&] {
                    return studio.model->runningSessionCount() == 1 &&
                           window.focusWidget() == canvas && pane->snapshot().rows() != 28;
                },
                10000)) {
            std::fprintf(stderr, "the shell did not start\n");
            return 1;
        }
        // Gives this window X keyboard focus so xdotool's keys reach the canvas; --sync waits
        // until a window with that name exists.
        runProcess({"xdotool", "search", "--sync", "--name", "^VornTerm$", "windowfocus"});
        UIProbe probe(canvas);
        std::printf("window %dx%d, pane %dx%d\n", window.width(), window.height(),
                    pane->snapshot().cols(), pane->snapshot().rows());

        // The idle run comes first as a baseline: the pane program sleeps 1.6 s while keys arrive
        // every 150 ms.
        std::vector<std::string> runs = {"-idle"};
        runs.insert(runs.end(), kinds.begin(), kinds.end());
        for (const std::string& kind : runs) {
            const bool idle = kind == "-idle";
            const fs::path log = work / (idle ? std::string("idle.log") : kind + ".log");
            const std::string file = idle ? kind : (files / kind).string();
            // A missing file marks the run failed, but the remaining kinds still run.
            if (!idle && !fs::exists(file)) {
                std::fprintf(stderr, "%s is missing\n", file.c_str());
                status = 1;
                continue;
            }
            // Created before the command is typed; the sender waits for the pane program's start
            // line by itself.
            KeySender sender(log, std::chrono::milliseconds(idle ? 150 : 50));
            pane->controller().write("clear; python3 " + (work / "pane.py").string() + " " + file +
                                     " " + log.string() + "\n");
            // Waits up to five minutes, pumping events so the flood is drawn meanwhile; on timeout
            // the sender's destructor stops its thread.
            if (!pumpUntil([&] { return readPaneLog(log).done; }, 300000)) {
                std::fprintf(stderr, "%s: the pane program did not finish\n", kind.c_str());
                status = 1;
                break;
            }
            const std::map<char, std::int64_t> sent = sender.sent();
            const PaneLog result = readPaneLog(log);
            // The done line follows the start and end lines in the pane program, so both are set
            // here.
            const std::int64_t start = *result.start;
            const std::int64_t end = *result.end;
            const double seconds = double(end - start) / 1e9;

            std::vector<double> latencies;
            // Each letter is sent at most once, so an arrived byte such as 97 ('a') matches a
            // single send time; bytes that were never sent are skipped.
            for (const auto& [letter, arrived] : result.keys) {
                if (const auto it = sent.find(letter); it != sent.end()) {
                    latencies.push_back(double(arrived - it->second) / 1e6);
                }
            }
            std::sort(latencies.begin(), latencies.end());
            const std::vector<double> gaps = probe.gapsMs(start, end);
            const double paintsPerSecond = double(probe.paintsWithin(start, end)) / seconds;
            std::string throughput;
            if (!idle) {
                // Uses MiB; for example, 200 MiB in 1.6 s gives 125 MB/s after rounding.
                const double mb = double(fs::file_size(file)) / (1024.0 * 1024.0);
                throughput = std::to_string(int(mb / seconds + 0.5)) + " MB/s";
            }
            const auto [uiCpu, processCpu] = probe.cpuShare(start, end);
            std::printf("%-8s %6.0f ms %-9s | UI loop gap max %5.1f ms, p99 %5.1f ms | "
                        "repaints %5.1f/s | CPU: UI thread %3.0f%%, process %3.0f%% | "
                        "key to pane: median %5.1f ms, max %5.1f ms (%zu of %zu keys)\n",
                        idle ? "idle" : kind.c_str(), seconds * 1000, throughput.c_str(),
                        gaps.empty() ? 0.0 : gaps.back(), percentile(gaps, 0.99), paintsPerSecond,
                        uiCpu * 100, processCpu * 100, percentile(latencies, 0.5),
                        latencies.empty() ? 0.0 : latencies.back(), latencies.size(), sent.size());
            std::fflush(stdout);
            // Pumps for 300 ms with a condition that never holds, so the shell prompt returns
            // before the next run's command is typed.
            pumpUntil([] { return false; }, 300); // let the prompt return
        }
    }
    // Runs only after the block, once the window and studio are gone.
    fs::remove_all(work);
    return status;
}
