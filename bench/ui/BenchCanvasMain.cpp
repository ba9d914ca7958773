// Offscreen frame time of the terminal canvas: a 100 × 28 screen of dense SGR-coloured text
// (colour, bold, underline, inverse changing every few cells) against the same characters as
// plain text. Prints both and their ratio.
#include "app/ui/TerminalCanvasWidget.h"
#include "core/terminal/ANSITerminalEmulator.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr int kRows = 28;
constexpr int kCols = 100;

// The same printable characters, with or without SGR changes between short runs.
std::string screenText(bool coloured) {
    std::mt19937 random(7);
    std::string text;
    for (int row = 0; row < kRows; ++row) {
        int col = 0;
        while (col < kCols) {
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
            for (int i = 0; i < run && col < kCols; ++i, ++col) {
                text += char('!' + random() % 94);
            }
        }
        if (row + 1 < kRows) {
            text += "\r\n";
        }
    }
    return text + "\x1b[0m";
}

struct Canvas {
    explicit Canvas(bool coloured) {
        vornterm::ANSITerminalEmulator emulator(kRows, kCols, 0);
        emulator.feed(screenText(coloured));
        vornterm::TerminalCanvasView view;
        view.snapshot = emulator.snapshot();
        widget.apply(view);
        widget.resize(int(20 + kCols * widget.cellWidth()) + 1,
                      int(16 + kRows * widget.cellHeight()) + 1);
        image = QImage(widget.size(), QImage::Format_ARGB32_Premultiplied);
    }
    vornterm::TerminalCanvasWidget widget;
    QImage image;
};

double g_plainUs = 0;
double g_colouredUs = 0;

void drawFrames(benchmark::State& state, bool coloured) {
    Canvas canvas(coloured);
    for (auto _ : state) {
        canvas.widget.render(&canvas.image);
        benchmark::DoNotOptimize(canvas.image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CanvasFramePlain(benchmark::State& state) {
    drawFrames(state, false);
}
void BM_CanvasFrameDenseSGR(benchmark::State& state) {
    drawFrames(state, true);
}

BENCHMARK(BM_CanvasFramePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasFrameDenseSGR)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double us = run.GetAdjustedRealTime(); // both run in microseconds
            if (run.benchmark_name().find("Plain") != std::string::npos) {
                g_plainUs = us;
            } else {
                g_colouredUs = us;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_plainUs > 0 && g_colouredUs > 0) {
        std::printf("canvas frame 100x28: plain %.1f us, dense SGR %.1f us, ratio %.2f\n",
                    g_plainUs, g_colouredUs, g_colouredUs / g_plainUs);
    }
    benchmark::Shutdown();
    return 0;
}
