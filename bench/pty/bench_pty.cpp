// Measures the session controller against a bare pseudo-terminal reader in the same run:
// throughput of a child that cats a large text file, and the keystroke echo round trip.
#include "core/pty/PTYChildProcess.h"
#include "core/pty/PTYSessionController.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using vornterm::PTYLaunchSpec;
using vornterm::PTYSessionController;
using vornterm::PTYSessionState;

constexpr int kRows = 24;
constexpr int kCols = 80;
constexpr int kScrollback = 10000;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}
double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// CPU time so far of this process's threads with the given name (from the scheduler's account).
double threadCPUSeconds(const std::string& name) {
    double total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string taskName;
        std::getline(comm, taskName);
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (taskName == name && (schedstat >> nanoseconds)) {
            total += nanoseconds / 1e9;
        }
    }
    return total;
}

// CPU time of this process, every thread, user and system.
double processCPUSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto toSeconds = [](timeval value) { return value.tv_sec + value.tv_usec / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// A file of plain text lines, about the requested size.
std::filesystem::path writeTextFile(std::size_t bytes) {
    auto path = std::filesystem::temp_directory_path() /
                ("vornterm-bench-pty-" + std::to_string(::getpid()) + ".txt");
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (std::size_t written = 0, number = 0; written < bytes; ++number) {
        line = "line " + std::to_string(number) +
               ": the quick brown fox jumps over the lazy dog, again and again\n";
        out << line;
        written += line.size();
    }
    return path;
}

struct Pty {
    int master = -1;
    pid_t pid = -1;
};

// The same kind of terminal the controller uses (cooked, 24x80), with the child on it.
Pty spawnOnBarePty(const PTYLaunchSpec& spec) {
    Pty pty;
    int slave = -1;
    std::array<char, 1024> name{};
    struct winsize size {};
    size.ws_row = kRows;
    size.ws_col = kCols;
    if (::openpty(&pty.master, &slave, name.data(), nullptr, &size) != 0) {
        std::perror("openpty");
        std::exit(1);
    }
    ::fcntl(pty.master, F_SETFD, FD_CLOEXEC);
    auto spawned = vornterm::detail::spawnChildProcess(spec, name.data());
    ::close(slave);
    if (spawned.error != 0) {
        std::fprintf(stderr, "spawn failed: %d\n", spawned.error);
        std::exit(1);
    }
    pty.pid = spawned.pid;
    return pty;
}

void closeBarePty(Pty& pty) {
    ::close(pty.master);
    ::kill(pty.pid, SIGKILL);
    ::waitpid(pty.pid, nullptr, 0);
}

// --- Throughput ---

struct ThroughputResult {
    double seconds = 0;
    std::size_t bytes = 0;
    double cpuSeconds = 0; // of the reading side (this process), not of the child
    std::size_t snapshots = 0;
    double queueCPUSeconds = 0; // the controller's queue thread (the rest: mostly its reader)
};

ThroughputResult bareThroughput(const std::filesystem::path& file) {
    double cpuBegin = processCPUSeconds();
    auto begin = Clock::now();
    Pty pty =
        spawnOnBarePty(PTYLaunchSpec("/bin/cat", {file.string()}, {}, std::nullopt, kRows, kCols));
    std::vector<char> buffer(65536);
    std::size_t total = 0;
    while (true) {
        ssize_t count = ::read(pty.master, buffer.data(), buffer.size());
        if (count > 0) {
            total += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            break; // EIO: the child is gone
        }
    }
    ::waitpid(pty.pid, nullptr, 0);
    ::close(pty.master);
    return {seconds(Clock::now() - begin), total, processCPUSeconds() - cpuBegin, 0};
}

ThroughputResult controllerThroughput(const std::filesystem::path& file) {
    std::mutex mutex;
    std::condition_variable exited;
    bool done = false;
    std::atomic<std::size_t> total{0};
    std::atomic<std::size_t> snapshots{0};
    auto controller = PTYSessionController::create(kRows, kCols, kScrollback);
    controller->setOnSnapshot([&](vornterm::TerminalSnapshot) { ++snapshots; });
    controller->setOnRawOutput([&](std::vector<std::uint8_t> bytes) { total += bytes.size(); });
    controller->setOnStateChange([&](PTYSessionState state) {
        if (state.exitCode()) {
            std::lock_guard lock(mutex);
            done = true;
            exited.notify_all();
        }
    });
    double cpuBegin = processCPUSeconds();
    auto begin = Clock::now();
    if (auto error = controller->start(
            PTYLaunchSpec("/bin/cat", {file.string()}, {}, std::nullopt, kRows, kCols))) {
        std::fprintf(stderr, "%s\n", error->description().c_str());
        std::exit(1);
    }
    std::unique_lock lock(mutex);
    exited.wait(lock, [&] { return done; });
    return {seconds(Clock::now() - begin), total.load(), processCPUSeconds() - cpuBegin,
            snapshots.load(), threadCPUSeconds("vornterm.pty")};
}

// --- Round trip ---

struct Percentiles {
    double p50 = 0;
    double p99 = 0;
};

Percentiles percentiles(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    return {at(0.50), at(0.99)};
}

PTYLaunchSpec catSpec() {
    return PTYLaunchSpec("/bin/cat", {}, {}, std::nullopt, kRows, kCols);
}

// Typing stays within one line (the terminal's line buffer holds 4095 characters); a newline
// every so often lets cat print and empties the line.
std::uint8_t keyFor(int index) {
    return index % 64 == 63 ? '\n' : 'a';
}

Percentiles bareRoundTrip(int count) {
    Pty pty = spawnOnBarePty(catSpec());
    std::vector<double> samples;
    std::array<char, 8192> buffer{};
    for (int i = 0; i < count; ++i) {
        std::uint8_t key = keyFor(i);
        auto begin = Clock::now();
        if (::write(pty.master, &key, 1) != 1) {
            std::perror("write");
            std::exit(1);
        }
        pollfd readable{pty.master, POLLIN, 0};
        ::poll(&readable, 1, 5000);
        ::read(pty.master, buffer.data(), buffer.size());
        samples.push_back(micros(Clock::now() - begin));
        if (key == '\n') {
            // Let cat's copy of the line arrive before the next measurement.
            while (::poll(&readable, 1, 20) > 0) {
                ::read(pty.master, buffer.data(), buffer.size());
            }
        }
    }
    closeBarePty(pty);
    return percentiles(samples);
}

Percentiles controllerRoundTrip(int count) {
    std::mutex mutex;
    std::condition_variable delivered;
    std::size_t bytesSeen = 0;      // output read so far (raw output comes before its snapshot)
    std::size_t bytesDelivered = 0; // output covered by the newest delivered snapshot
    Clock::time_point deliveredAt;
    auto controller = PTYSessionController::create(kRows, kCols, kScrollback);
    controller->setOnRawOutput([&](std::vector<std::uint8_t> bytes) {
        std::lock_guard lock(mutex);
        bytesSeen += bytes.size();
    });
    controller->setOnSnapshot([&](vornterm::TerminalSnapshot) {
        auto now = Clock::now();
        std::lock_guard lock(mutex);
        bytesDelivered = bytesSeen;
        deliveredAt = now;
        delivered.notify_all();
    });
    if (auto error = controller->start(catSpec())) {
        std::fprintf(stderr, "%s\n", error->description().c_str());
        std::exit(1);
    }
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        std::uint8_t key = keyFor(i);
        std::size_t before = 0;
        {
            std::lock_guard lock(mutex);
            before = bytesDelivered;
        }
        auto begin = Clock::now();
        controller->write(std::span<const std::uint8_t>(&key, 1));
        Clock::time_point at;
        {
            std::unique_lock lock(mutex);
            // The snapshot that shows the echo of this key.
            if (!delivered.wait_for(lock, std::chrono::seconds(5),
                                    [&] { return bytesDelivered > before; })) {
                std::fprintf(stderr, "no echo for key %d\n", i);
                std::exit(1);
            }
            at = deliveredAt;
        }
        samples.push_back(micros(at - begin));
        if (key == '\n') {
            // Let cat's copy of the line arrive before the next measurement.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    controller->terminate();
    return percentiles(samples);
}

} // namespace

// Usage: bench_pty [MiB of text for the pipeline, 0 to skip it; default 64] [runs; default 7]
int main(int argc, char** argv) {
    std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    constexpr int kRoundTrips = 1000;

    if (megabytes > 0) {
        auto file = writeTextFile(megabytes << 20);
        auto fileBytes = std::filesystem::file_size(file);
        std::printf("pipeline: cat of %.1f MiB of text lines on a %dx%d cooked pty, best of %d\n",
                    fileBytes / 1048576.0, kRows, kCols, runs);
        double bestBare = 1e9, bestController = 1e9;
        std::size_t bareBytes = 0, controllerBytes = 0;
        std::vector<double> pairedRatios;
        for (int run = 0; run < runs; ++run) {
            auto bare = bareThroughput(file);
            auto controlled = controllerThroughput(file);
            std::printf("  run %d: bare %6.1f MB/s, %.2f s CPU; controller %6.1f MB/s, %.2f s CPU "
                        "(queue thread %.2f), %zu snapshots; ratio %.2f\n",
                        run + 1, bare.bytes / bare.seconds / 1e6, bare.cpuSeconds,
                        controlled.bytes / controlled.seconds / 1e6, controlled.cpuSeconds,
                        controlled.queueCPUSeconds, controlled.snapshots,
                        bare.seconds / controlled.seconds);
            pairedRatios.push_back(bare.seconds / controlled.seconds);
            bestBare = std::min(bestBare, bare.seconds);
            bestController = std::min(bestController, controlled.seconds);
            bareBytes = bare.bytes;
            controllerBytes = controlled.bytes;
        }
        std::filesystem::remove(file);
        std::printf("  bare reader:  %7.1f MB/s (%zu bytes)\n", bareBytes / bestBare / 1e6,
                    bareBytes);
        std::printf("  controller:   %7.1f MB/s (%zu bytes fed to the emulator)\n",
                    controllerBytes / bestController / 1e6, controllerBytes);
        // Each run pairs the two back to back. The pty itself swings by a third between runs on
        // a shared machine, so the median of the paired ratios is the steadier figure.
        std::sort(pairedRatios.begin(), pairedRatios.end());
        const double median = pairedRatios[pairedRatios.size() / 2];
        std::printf("  ratio of the best runs: %.2f\n", bestBare / bestController);
        std::printf("  ratio controller/bare throughput, median of paired runs: %.2f "
                    "(goal >= 0.85)%s\n",
                    median, controllerBytes == bareBytes ? "" : "  [byte counts differ]");
    }

    auto bare = bareRoundTrip(kRoundTrips);
    auto controlled = controllerRoundTrip(kRoundTrips);
    std::printf("keystroke round trip, %d keys to cat\n", kRoundTrips);
    std::printf("  bare pty:     p50 %7.1f us  p99 %7.1f us\n", bare.p50, bare.p99);
    std::printf("  controller:   p50 %7.1f us  p99 %7.1f us\n", controlled.p50, controlled.p99);
    std::printf("  ratio controller/bare: p50 %.2f, p99 %.2f (goal p99 <= 2.0)\n",
                controlled.p50 / bare.p50, controlled.p99 / bare.p99);
    return 0;
}
