// Offscreen frame time of the terminal canvas at 100 × 28 and 320 × 90 cells (a maximised window
// on a 4K screen), plain text and dense SGR colour (colour, bold, underline, inverse changing every
// few cells). For each screen: the earlier full redraw of every row, and the renderer's full
// frame, a frame where one row changed and a frame where the screen scrolled by one line, each
// including the copy of what changed to the window. Prints every time and its ratio to the full
// redraw measured in the same run.
#include "app/ui/TerminalCanvasWidget.h"
#include "app/ui/canvas/TerminalCanvasRenderer.h"
#include "bench/ui/LegacyCanvasPaint.h"
#include "core/terminal/ANSITerminalEmulator.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using vornterm::ANSITerminalEmulator;
using vornterm::TerminalCanvasRenderer;
using vornterm::TerminalRenderFrame;
using vornterm::TerminalSnapshot;

constexpr double kFontSize = 13;

// One line of printable characters, with or without SGR changes between short runs.
std::string lineText(std::mt19937& random, int cols, bool coloured) {
    std::string text;
    int col = 0;
    while (col < cols) {
        const int run = 1 + int(random() % 3);
        if (coloured) {
            text += "\x1b[0;38;5;" + std::to_string(random() % 256) + ";48;5;" +
                    std::to_string(random() % 256) + "m";
            if (random() % 4 == 0) {
                text += "\x1b[1m";
            }
            if (random() % 6 == 0) {
                text += "\x1b[4m";
            }
            if (random() % 8 == 0) {
                text += "\x1b[7m";
            }
        }
        for (int i = 0; i < run && col < cols; ++i, ++col) {
            text += char('!' + random() % 94);
        }
    }
    return text + "\x1b[0m";
}

struct Screen {
    int rows;
    int cols;
    bool coloured;
    std::string name() const {
        return std::to_string(cols) + "x" + std::to_string(rows) + (coloured ? "/dense" : "/plain");
    }
};

// The snapshots a benchmark steps through: a full screen, the same with one row rewritten, and a
// run of screens each scrolled one line further.
struct Snapshots {
    explicit Snapshots(const Screen& screen) {
        std::mt19937 random(7);
        ANSITerminalEmulator emulator(screen.rows, screen.cols, 1000);
        for (int row = 0; row < screen.rows; ++row) {
            emulator.feed(lineText(random, screen.cols, screen.coloured));
            if (row + 1 < screen.rows) {
                emulator.feed("\r\n");
            }
        }
        full = emulator.snapshot();
        emulator.feed("\x1b[" + std::to_string(screen.rows / 2) + ";1H" +
                      lineText(random, screen.cols, screen.coloured));
        oneRowChanged = emulator.snapshot();
        emulator.feed("\x1b[" + std::to_string(screen.rows) + ";1H");
        for (int i = 0; i < 64; ++i) {
            emulator.feed("\r\n" + lineText(random, screen.cols, screen.coloured));
            scrolled.push_back(emulator.snapshot());
        }
    }
    TerminalSnapshot full;
    TerminalSnapshot oneRowChanged;
    std::vector<TerminalSnapshot> scrolled;
};

struct Target {
    explicit Target(const Screen& screen) {
        renderer.setFontSize(kFontSize);
        size = QSize(int(20 + screen.cols * renderer.cellWidth()) + 1,
                     int(16 + screen.rows * renderer.cellHeight()) + 1);
        renderer.setSize(size, 1);
        window = QImage(size, QImage::Format_ARGB32_Premultiplied);
        window.fill(Qt::black);
    }
    // What the widget's paint does with the area that changed.
    void frame(const TerminalSnapshot& snapshot) {
        TerminalRenderFrame frame;
        frame.snapshot = &snapshot;
        frame.firstLine = snapshot.totalLineCount() - snapshot.rows();
        const QRegion damage = renderer.render(frame);
        QPainter painter(&window);
        for (const QRect& rect : damage) {
            painter.drawImage(rect, renderer.image(), rect);
        }
    }
    TerminalCanvasRenderer renderer;
    QSize size;
    QImage window;
};

std::map<std::string, double> g_micros;

void legacyFull(benchmark::State& state, Screen screen) {
    const Snapshots snapshots(screen);
    Target target(screen);
    for (auto _ : state) {
        vornterm::bench::legacyPaintFrame(target.window, snapshots.full, kFontSize);
        benchmark::DoNotOptimize(target.window.constBits());
    }
}

void rendererFull(benchmark::State& state, Screen screen) {
    const Snapshots snapshots(screen);
    Target target(screen);
    target.frame(snapshots.full); // glyphs rasterised once, as after the first frame
    for (auto _ : state) {
        target.renderer.invalidate();
        target.frame(snapshots.full);
        benchmark::DoNotOptimize(target.window.constBits());
    }
}

void rendererOneRow(benchmark::State& state, Screen screen) {
    const Snapshots snapshots(screen);
    Target target(screen);
    target.frame(snapshots.full);
    target.frame(snapshots.oneRowChanged);
    bool flip = false;
    for (auto _ : state) {
        target.frame(flip ? snapshots.oneRowChanged : snapshots.full);
        flip = !flip;
        benchmark::DoNotOptimize(target.window.constBits());
    }
}

void rendererScroll(benchmark::State& state, Screen screen) {
    const Snapshots snapshots(screen);
    Target target(screen);
    for (const TerminalSnapshot& s : snapshots.scrolled) {
        target.frame(s); // every glyph rasterised before timing
    }
    std::size_t next = 0;
    target.frame(snapshots.scrolled[0]);
    for (auto _ : state) {
        if (++next == snapshots.scrolled.size()) {
            state.PauseTiming();
            next = 0;
            target.frame(snapshots.scrolled[0]);
            state.ResumeTiming();
            continue;
        }
        target.frame(snapshots.scrolled[next]);
        benchmark::DoNotOptimize(target.window.constBits());
    }
}

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            g_micros[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::vector<Screen> screens = {
        {28, 100, false}, {28, 100, true}, {90, 320, false}, {90, 320, true}};
    const std::vector<std::pair<const char*, void (*)(benchmark::State&, Screen)>> kinds = {
        {"legacy_full", legacyFull},
        {"renderer_full", rendererFull},
        {"renderer_one_row", rendererOneRow},
        {"renderer_scroll", rendererScroll}};
    for (const Screen& screen : screens) {
        for (const auto& [kind, function] : kinds) {
            benchmark::RegisterBenchmark((std::string(kind) + "/" + screen.name()).c_str(),
                                         function, screen)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-16s %14s %14s %14s %14s\n", "screen", "full redraw", "renderer full",
                "one row", "scroll by one");
    for (const Screen& screen : screens) {
        const auto at = [&](const char* kind) {
            const auto found = g_micros.find(std::string(kind) + "/" + screen.name());
            return found == g_micros.end() ? 0.0 : found->second;
        };
        const double base = at("legacy_full");
        if (base <= 0) {
            continue;
        }
        const auto cell = [base](double us) {
            char text[64];
            std::snprintf(text, sizeof text, "%.0f us (%.2fx)", us, us / base);
            return std::string(text);
        };
        std::printf("%-16s %11.0f us %14s %14s %14s\n", screen.name().c_str(), base,
                    cell(at("renderer_full")).c_str(), cell(at("renderer_one_row")).c_str(),
                    cell(at("renderer_scroll")).c_str());
    }
    benchmark::Shutdown();
    return 0;
}
