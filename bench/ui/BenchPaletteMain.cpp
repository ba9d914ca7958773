// The quick-connect palette over a large library (2 000 hosts, 500 tunnels, 500 snippets):
// a keystroke in the search field until the palette is drawn again, and opening the palette
// until its first frame. Each is measured against the same work over an empty library in the
// same run, and printed with the ratio.
#include "app/studio/TermStudioViewModel.h"
#include "app/ui/palette/QuickConnectPaletteView.h"
#include "app/ui/theme/TermTheme.h"
#include "bench/ui/BenchStudio.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace vornterm;

// No hosts, tunnels or snippets, or the large library.
TermVaultPayload library(bool large) {
    // Starts from the default payload but drops its snippets, so the empty library has no snippets
    // at all; only the large one adds hosts, tunnels and snippets.
    auto payload = TermVaultPayload::defaultPayload();
    payload.snippets.clear();
    if (large) {
        for (int i = 0; i < 2000; ++i) {
            const std::string n = std::to_string(i);
            payload.hosts.emplace_back(
                TermUUID::generate(), "prod-api-" + n, "10." + std::to_string(i / 250) + ".0." + n,
                22, "deploy", "", "", "Production", std::vector<std::string>{"prod", "eu-west"},
                false, 30, SSHHostColorTag::indigo, "", false);
        }
        // One loop adds one tunnel and one snippet per turn, so both counts are 500; every tunnel
        // points at the first host's id, which exists only because the host loop ran first.
        for (int i = 0; i < 500; ++i) {
            payload.tunnels.emplace_back(TermUUID::generate(), "Forward " + std::to_string(i),
                                         payload.hosts[0].id, SSHTunnelKind::local, "127.0.0.1",
                                         20000 + i, "db", 5432, false);
            payload.snippets.emplace_back(TermUUID::generate(), "Tail " + std::to_string(i), "Ops",
                                          "tail -f /var/log/app-{{n}}.log", "", true);
        }
    }
    return payload;
}

std::filesystem::path freshDirectory(bool large) {
    // The process id and the "-l" or "-e" suffix keep the empty and large studios of one run, and
    // other runs, in separate folders.
    auto dir = std::filesystem::temp_directory_path() /
               ("vornterm-bench-palette-" + std::to_string(getpid()) + (large ? "-l" : "-e"));
    // Clears anything left from an earlier process with the same id, so each studio starts from an
    // empty folder.
    std::filesystem::remove_all(dir);
    return dir;
}

// The palette over a model on a vault in a fresh temporary directory.
struct Studio {
    // Members are built in declaration order, so dir is set before setup uses it, and setup has
    // built the model before model copies it; the same folder serves as both the vault folder and
    // the home directory.
    explicit Studio(bool large)
        : dir(freshDirectory(large))
        , setup(dir, library(large), dir)
        , model(setup.model) {
        studio.resize(1220, 780);
        // The palette is a child of the studio widget, so it draws over a 1220 by 780 window like
        // the real one.
        palette = new QuickConnectPaletteView(model, &studio);
        studio.show();
        image = QImage(studio.size(), QImage::Format_ARGB32_Premultiplied);
    }
    // The palette is deleted and this copy of the model dropped before setup closes, so nothing
    // holds the model when its panes are ended and its folder removed.
    ~Studio() {
        delete palette;
        model.reset();
        setup.close();
        std::filesystem::remove_all(dir);
    }
    // Renders the palette into the image, which was allocated once at window size; DoNotOptimize
    // keeps the pixel work from being optimised away.
    void draw() {
        palette->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }

    std::filesystem::path dir;
    bench::BenchStudio setup;
    std::shared_ptr<TermStudioViewModel> model;
    QWidget studio;
    QuickConnectPaletteView* palette = nullptr;
    QImage image;
};

// Filled by RatioReporter with each run's adjusted times, keyed by benchmark name, and read by
// printRatio once all benchmarks have finished.
std::map<std::string, double> g_microseconds;
std::map<std::string, double> g_cpuMicroseconds;

// A key typed and then erased, alternately, after "prod-api-1": each press changes the matches.
void keystroke(benchmark::State& state, bool large) {
    Studio studio(large);
    // The palette is opened and "prod-api-1" typed before the timed loop, so only the single key
    // and the redraw are measured.
    studio.model->setQuickConnectPresented(true);
    QTest::keyClicks(studio.palette->searchField(), "prod-api-1");
    bool typed = false;
    for (auto _ : state) {
        // Odd turns type "2" and even turns erase it, so the search text alternates between
        // "prod-api-12" and "prod-api-1" and never grows over the iterations.
        QTest::keyClick(studio.palette->searchField(), typed ? Qt::Key_Backspace : Qt::Key_2);
        typed = !typed;
        studio.draw();
    }
}

void open(benchmark::State& state, bool large) {
    Studio studio(large);
    for (auto _ : state) {
        // Only presenting and the first draw are timed; closing is done with timing paused, so
        // each iteration starts from a closed palette.
        studio.model->setQuickConnectPresented(true);
        studio.draw();
        state.PauseTiming();
        studio.model->setQuickConnectPresented(false);
        state.ResumeTiming();
    }
}

void BM_PaletteKeystrokeEmptyLibrary(benchmark::State& state) {
    keystroke(state, false);
}
void BM_PaletteKeystrokeLargeLibrary(benchmark::State& state) {
    keystroke(state, true);
}
void BM_PaletteOpenEmptyLibrary(benchmark::State& state) {
    open(state, false);
}
void BM_PaletteOpenLargeLibrary(benchmark::State& state) {
    open(state, true);
}

BENCHMARK(BM_PaletteKeystrokeEmptyLibrary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteKeystrokeLargeLibrary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteOpenEmptyLibrary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteOpenLargeLibrary)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Records the times before the console prints them. With the kMicrosecond unit set on every
    // benchmark, the adjusted times are in microseconds.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            g_microseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            g_cpuMicroseconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Wall time is what the user waits for; CPU time shows the work when other processes share
// the machine.
void printRatio(const char* what, const std::string& baseline, const std::string& measured) {
    // A name that never ran reads as 0 from the map, and the check below then prints nothing. For
    // example, base 400 and value 2400 print as 0.40 ms and 2.40 ms with a ratio of 6.00.
    const double base = g_microseconds[baseline];
    const double value = g_microseconds[measured];
    const double cpuBase = g_cpuMicroseconds[baseline];
    const double cpu = g_cpuMicroseconds[measured];
    if (base > 0 && value > 0 && cpuBase > 0) {
        std::printf("%s (goal 16 ms): empty library %.2f ms wall / %.2f ms cpu; 2000 hosts, "
                    "500 tunnels, 500 snippets %.2f ms wall / %.2f ms cpu; ratio %.2f wall, "
                    "%.2f cpu\n",
                    what, base / 1000, cpuBase / 1000, value / 1000, cpu / 1000, value / base,
                    cpu / cpuBase);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, because the platform plugin is chosen then;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The theme is applied before any studio or palette is built, so every measured widget draws
    // with the dark scheme.
    TermTheme::apply(app, TermTheme::Scheme::dark);
    // Removes the benchmark library's own flags from argc and argv before the run.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio("palette keystroke to frame", "BM_PaletteKeystrokeEmptyLibrary",
               "BM_PaletteKeystrokeLargeLibrary");
    printRatio("palette open to first frame", "BM_PaletteOpenEmptyLibrary",
               "BM_PaletteOpenLargeLibrary");
    benchmark::Shutdown();
    return 0;
}
