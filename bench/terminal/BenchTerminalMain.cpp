// bench_terminal: throughput, scrollback, snapshot and memory figures of the screen model,
// printed as ratios against libvterm and libtsm measured side by side in the same run.
#include "bench/terminal/AllocationCounter.h"
#include "bench/terminal/BenchCorpus.h"
#include "bench/terminal/LibtsmDriver.h"
#include "bench/terminal/LibvtermDriver.h"
#include "core/terminal/ANSITerminalEmulator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <time.h>
#include <vector>

namespace vornterm::bench {
namespace {

// Every VornTerm run and both baselines use this 28-row, 100-column grid, so all three lay out the
// same bytes the same way.
constexpr int kRows = 28;
constexpr int kCols = 100;
// kPaneScrollback is the limit for throughput runs and for both baselines. kFullScrollback sizes
// the prefill (50 000 rows plus the 28 screen rows) and is the limit for the full-scrollback,
// snapshot and memory runs. kSmallFullScrollback takes that same prefill into a 2 000-row limit.
constexpr int kPaneScrollback = 5000;
constexpr int kFullScrollback = 50000;
constexpr int kSmallFullScrollback = 2000;
// Feeds go in slices of 64 KiB, so a 32 MiB corpus is 512 feeds and, for VornTerm, 512 snapshots.
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kMiB = 1024 * 1024;
// These loop counts are the divisors that turn a loop's CPU time into nanoseconds per call.
constexpr int kSnapshotCalls = 200000;
constexpr int kCycleLines = 50000;

// These are the pass thresholds for the summary. The two ratios set with atLeast true must reach
// their goal; the snapshot ratio and bytes per cell must stay at or below theirs.
constexpr double kThroughputGoal = 5.0;
constexpr double kScrollbackGoal = 0.8;
constexpr double kSnapshotGoal = 2.0;
constexpr double kBytesPerCellGoal = 8.0;

// parseOptions overrides these defaults first from environment variables, then from command-line
// flags.
struct Options {
    std::size_t corpusBytes = 32 * kMiB;
    int repeat = 3;
    // When set, only VornTerm is fed this corpus (for a profiler), e.g. "short" or
    // "short,full" (pre-filled 50 000-row scrollback).
    std::string profile;
};

// Keeps results observable so the optimiser cannot drop the work.
volatile std::uint64_t g_sink = 0;

// CPU time of this thread: on a machine shared with builds and other benchmarks, wall time
// mostly measures the scheduler, while the CPU time is what the work itself costs.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // The clock gives seconds and nanoseconds separately; they are joined into one double, so 3 s
    // and 250 000 000 ns become 3.25.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Timed code reads Clock::now(), and secondsSince subtracts on the same thread CPU clock, so a
// difference is CPU seconds spent in between.
struct Clock {
    static double now() { return threadSeconds(); }
};

double secondsSince(double start) {
    return threadSeconds() - start;
}

// Returns decimal megabytes per second, and 0 when no time was measured so that nothing divides by
// zero. For example, 33 554 432 bytes in 0.5 s give about 67.1.
double megabytesPerSecond(std::size_t bytes, double seconds) {
    return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0;
}

template <class Sink>
void feedInBlocks(std::span<const std::uint8_t> bytes, Sink&& sink) {
    // Each block is at most kBlockBytes and the last one is the remainder, so 100 000 bytes go as
    // 65 536 and then 34 464. An empty span feeds nothing.
    for (std::size_t offset = 0; offset < bytes.size(); offset += kBlockBytes) {
        sink(bytes.subspan(offset, std::min(kBlockBytes, bytes.size() - offset)));
    }
}

// Feeds `bytes` as the pane does: one snapshot per block, the previous one held until the next
// block has been fed.
void feedLikePane(ANSITerminalEmulator& emulator, TerminalSnapshot& held,
                  std::span<const std::uint8_t> bytes) {
    // The snapshot is assigned only after its block is fed, so the snapshot of block n is still
    // alive in `held` while block n+1 goes in.
    feedInBlocks(bytes, [&](std::span<const std::uint8_t> block) {
        emulator.feed(block);
        held = emulator.snapshot();
    });
}

// The timed part of a VornTerm run, kept out of line so that a profiler can collect just this
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*feedMeasured*').
[[gnu::noinline]] void feedMeasured(ANSITerminalEmulator& emulator, TerminalSnapshot& held,
                                    std::span<const std::uint8_t> bytes) {
    // This only forwards the call; noinline keeps a symbol of its own that a profiler's toggle can
    // match.
    feedLikePane(emulator, held, bytes);
}

// One timed VornTerm run on a fresh emulator; `prefill` is fed first, untimed.
double timeVornTerm(const BenchCorpus& corpus, int maxScrollback,
                    std::span<const std::uint8_t> prefill = {}) {
    // Each call builds a fresh emulator, so scrollback left by an earlier run or round never
    // carries over.
    ANSITerminalEmulator emulator(kRows, kCols, maxScrollback);
    TerminalSnapshot held = emulator.snapshot();
    // The prefill goes in before the clock starts and is not counted; the default empty span feeds
    // nothing.
    feedLikePane(emulator, held, prefill);
    const auto start = Clock::now();
    feedMeasured(emulator, held, corpus.bytes);
    const double seconds = secondsSince(start);
    // Folding the last revision into the volatile sink keeps the feeding and snapshots observable
    // after timing, so the optimiser cannot remove them.
    g_sink = g_sink + held.revision();
    return seconds;
}

template <class Driver>
double timeBaseline(const BenchCorpus& corpus) {
    // Baselines are always built with the pane limit, whatever the table, and construction stays
    // outside the timed range.
    Driver driver(kRows, kCols, kPaneScrollback);
    const auto start = Clock::now();
    feedInBlocks(corpus.bytes, [&](std::span<const std::uint8_t> block) { driver.feed(block); });
    return secondsSince(start);
}

// Runs every measurement `repeat` times, interleaved so that load from other processes spreads
// over all of them, and keeps each one's best time.
std::vector<double> bestTimes(int repeat, const std::vector<std::function<double()>>& runs) {
    // Starting at 1e300 means the first round always replaces the starting value with a real time.
    std::vector<double> best(runs.size(), 1e300);
    for (int round = 0; round < repeat; ++round) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // Rounds are the outer loop, so with repeat 3 and runs A, B, C the order is A B C A B
            // C A B C.
            best[i] = std::min(best[i], runs[i]());
        }
    }
    return best;
}

// One summary row; each measure function appends its own rows.
struct GoalLine {
    std::string name;
    double figure;
    double goal;
    bool atLeast; // true: figure >= goal passes; false: figure <= goal passes
};

std::size_t parseSize(const char* text, std::size_t fallback) {
    char* end = nullptr;
    // Sizes are in MiB and may be fractional, so "0.5" gives 524 288 bytes. Text with no number,
    // zero or a negative value keeps the fallback.
    const double value = std::strtod(text, &end);
    if (end == text || value <= 0) {
        return fallback;
    }
    return static_cast<std::size_t>(value * static_cast<double>(kMiB));
}

Options parseOptions(int argc, char** argv) {
    Options options;
    // The environment is read before argv, so a flag given on the command line wins over the
    // variable.
    if (const char* mib = std::getenv("VORNTERM_BENCH_MIB")) {
        options.corpusBytes = parseSize(mib, options.corpusBytes);
    }
    if (const char* repeat = std::getenv("VORNTERM_BENCH_REPEAT")) {
        // atoi gives 0 for non-numeric text, so a bad, zero or negative count becomes one run.
        options.repeat = std::max(1, std::atoi(repeat));
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--mib=")) {
            // The offsets skip the flag prefixes: "--mib=" is 6 characters, "--repeat=" is 9 and
            // "--profile=" is 10.
            options.corpusBytes = parseSize(argv[i] + 6, options.corpusBytes);
        } else if (arg.starts_with("--repeat=")) {
            options.repeat = std::max(1, std::atoi(argv[i] + 9));
        } else if (arg.starts_with("--profile=")) {
            options.profile = std::string(arg.substr(10));
        } else {
            std::printf(
                "usage: bench_terminal [--mib=SIZE] [--repeat=N] [--profile=CORPUS[,full|,none]]\n"
                "  --mib=SIZE   corpus size in MiB (default 32; env VORNTERM_BENCH_MIB)\n"
                "  --repeat=N   runs per measurement, best kept (default 3; env "
                "VORNTERM_BENCH_REPEAT)\n"
                "  --profile=CORPUS[,full|,none]  feed only VornTerm with one corpus, --repeat "
                "times "
                "(ascii, sgr, tui, utf8, wide, short; full: 50000-row scrollback pre-filled; none: "
                "no scrollback), "
                "for running under a profiler\n");
            // Any unknown argument prints the usage and exits; the status is 0 only for --help or
            // -h, and 2 otherwise.
            std::exit(arg == "--help" || arg == "-h" ? 0 : 2);
        }
    }
    return options;
}

void measureThroughput(const Options& options, const std::vector<BenchCorpus>& corpora,
                       std::vector<GoalLine>& goals) {
    std::printf("\n== Throughput: %d x %d screen, %d-line scrollback, %zu KiB blocks, best of %d\n",
                kCols, kRows, kPaneScrollback, kBlockBytes / 1024, options.repeat);
    std::printf(
        "   (MB = 10^6 bytes per CPU second of the feeding thread; VornTerm takes a snapshot "
        "after every block, baselines only feed)\n");
    std::printf("%-7s %-38s %9s %10s %10s %10s %8s\n", "corpus", "", "MiB", "VornTerm", "libvterm",
                "libtsm", "ratio");
    for (const BenchCorpus& corpus : corpora) {
        // best[0] is VornTerm, best[1] libvterm and best[2] libtsm, in the order of the lambdas.
        const std::vector<double> best =
            bestTimes(options.repeat, {[&] { return timeVornTerm(corpus, kPaneScrollback); },
                                       [&] { return timeBaseline<LibvtermDriver>(corpus); },
                                       [&] { return timeBaseline<LibtsmDriver>(corpus); }});
        const double vornTerm = megabytesPerSecond(corpus.bytes.size(), best[0]);
        const double vterm = megabytesPerSecond(corpus.bytes.size(), best[1]);
        const double tsm = megabytesPerSecond(corpus.bytes.size(), best[2]);
        // The ratio is against the faster baseline. For example, VornTerm at 500, libvterm at 80
        // and libtsm at 120 give 500 / 120 ≈ 4.17x, under the 5.0 goal.
        const double ratio = vornTerm / std::max(vterm, tsm);
        std::printf("%-7s %-38s %9.1f %10.1f %10.1f %10.1f %7.2fx\n", corpus.name.c_str(),
                    corpus.description.c_str(),
                    static_cast<double>(corpus.bytes.size()) / static_cast<double>(kMiB), vornTerm,
                    vterm, tsm, ratio);
        // Each row is flushed as it is done, so progress shows while slower measurements still
        // run.
        std::fflush(stdout);
        goals.push_back({"throughput " + corpus.name + ": VornTerm / max(libvterm, libtsm)", ratio,
                         kThroughputGoal, true});
    }
}

void measureFullScrollback(const Options& options, const std::vector<BenchCorpus>& corpora,
                           const std::vector<std::uint8_t>& prefill, std::vector<GoalLine>& goals) {
    // A ratio of two runs that differ in how much memory they stream through: load from other
    // processes slows the full run more, so this takes the best of more runs (VornTerm's alone,
    // and quick).
    const int repeat = 2 * options.repeat + 1;
    std::printf("\n== Full scrollback: %d rows pre-filled, previous snapshot held while feeding, "
                "vs scrollback limit 0 (best of %d)\n",
                kFullScrollback, repeat);
    std::printf("   (and, for scale, a full %d-row scrollback: what storing lines costs whatever "
                "the size)\n",
                kSmallFullScrollback);
    std::printf("%-7s %14s %14s %8s %14s %10s\n", "corpus", "full MB/s", "none MB/s", "ratio",
                "full-2000 MB/s", "50000/2000");
    for (const BenchCorpus& corpus : corpora) {
        // The three runs share the prefill and differ only in the scrollback limit, so full / none
        // isolates the cost of holding 50 000 rows while feeding.
        const std::vector<double> best = bestTimes(
            repeat, {[&] { return timeVornTerm(corpus, kFullScrollback, prefill); },
                     [&] { return timeVornTerm(corpus, 0, prefill); },
                     [&] { return timeVornTerm(corpus, kSmallFullScrollback, prefill); }});
        const double full = megabytesPerSecond(corpus.bytes.size(), best[0]);
        const double none = megabytesPerSecond(corpus.bytes.size(), best[1]);
        const double small = megabytesPerSecond(corpus.bytes.size(), best[2]);
        // For example, full at 400 MB/s and none at 450 MB/s print 0.89x, which meets the 0.8
        // goal.
        std::printf("%-7s %14.1f %14.1f %7.2fx %14.1f %9.2fx\n", corpus.name.c_str(), full, none,
                    full / none, small, full / small);
        std::fflush(stdout);
        goals.push_back({"full scrollback " + corpus.name + ": throughput vs limit 0", full / none,
                         kScrollbackGoal, true});
    }
}

// Nanoseconds per snapshot() call, over many calls on an unchanged emulator.
double timeSnapshots(ANSITerminalEmulator& emulator) {
    // The first snapshot is taken before the clock starts. Each timed call replaces the held one,
    // so releasing the previous snapshot is part of every timed call.
    TerminalSnapshot held = emulator.snapshot();
    const auto start = Clock::now();
    for (int i = 0; i < kSnapshotCalls; ++i) {
        held = emulator.snapshot();
    }
    const double seconds = secondsSince(start);
    g_sink = g_sink + held.revision();
    // For example, 0.02 s over 200 000 calls gives 100 ns per call.
    return seconds * 1e9 / kSnapshotCalls;
}

// Nanoseconds per cycle of one short line fed (which scrolls) and one snapshot taken while the
// previous one is still held: the smallest unit of work of a busy pane.
double timeLineCycles(ANSITerminalEmulator& emulator) {
    // The line is 12 bytes ending in CR LF, so once the cursor is on the last row each feed
    // scrolls one line.
    static constexpr std::string_view kLine = "cycle 1234\r\n";
    const std::span<const std::uint8_t> line(reinterpret_cast<const std::uint8_t*>(kLine.data()),
                                             kLine.size());
    TerminalSnapshot held = emulator.snapshot();
    const auto start = Clock::now();
    for (int i = 0; i < kCycleLines; ++i) {
        emulator.feed(line);
        held = emulator.snapshot();
    }
    const double seconds = secondsSince(start);
    g_sink = g_sink + held.revision();
    return seconds * 1e9 / kCycleLines;
}

// The snapshot used while filling is dropped on return, so the caller gets the emulator with no
// snapshot held.
std::unique_ptr<ANSITerminalEmulator> prefilledEmulator(int maxScrollback,
                                                        const std::vector<std::uint8_t>& prefill) {
    auto emulator = std::make_unique<ANSITerminalEmulator>(kRows, kCols, maxScrollback);
    TerminalSnapshot held = emulator->snapshot();
    feedLikePane(*emulator, held, prefill);
    return emulator;
}

void measureSnapshots(const Options& options, const std::vector<std::uint8_t>& prefill,
                      std::vector<GoalLine>& goals) {
    std::printf("\n== Snapshot cost: %d scrollback rows vs none (best of %d)\n", kFullScrollback,
                options.repeat);
    // Both emulators get the same 50 028 rows; only the limit differs, and the next line prints
    // how many rows each kept.
    auto full = prefilledEmulator(kFullScrollback, prefill);
    auto none = prefilledEmulator(0, prefill);
    std::printf("scrollback rows held: %d vs %d\n", full->snapshot().scrollback().size(),
                none->snapshot().scrollback().size());
    // Snapshot timing runs first, while the emulators are unchanged; the line cycles afterwards
    // feed lines into these same two emulators and change them.
    const std::vector<double> calls =
        bestTimes(options.repeat,
                  {[&] { return timeSnapshots(*full); }, [&] { return timeSnapshots(*none); }});
    // For example, 150 ns against 100 ns prints 1.50x, which is within the 2.0 goal.
    std::printf("snapshot() x %d:            %8.1f ns vs %8.1f ns   ratio %5.2fx\n", kSnapshotCalls,
                calls[0], calls[1], calls[0] / calls[1]);
    const std::vector<double> cycles =
        bestTimes(options.repeat,
                  {[&] { return timeLineCycles(*full); }, [&] { return timeLineCycles(*none); }});
    // Line cycles are printed for information only; no goal row is added for them.
    std::printf("feed one line + snapshot x %d: %8.1f ns vs %8.1f ns   ratio %5.2fx (info)\n",
                kCycleLines, cycles[0], cycles[1], cycles[0] / cycles[1]);
    std::fflush(stdout);
    goals.push_back({"snapshot cost: 50000 scrollback rows vs none", calls[0] / calls[1],
                     kSnapshotGoal, false});
}

// Live heap bytes per stored cell after filling the whole scrollback and the screen, with the
// last snapshot still held as a pane holds it.
double measureBytesPerCell(bool coloured) {
    // 50 000 + 28 = 50 028 lines are exactly enough to fill the scrollback and the screen.
    const int lines = kFullScrollback + kRows;
    const std::vector<std::uint8_t> fill = makeFullWidthLines(lines, kCols, coloured);
    // The fill bytes are made before the baseline is read, so their own buffer is not part of the
    // delta.
    const AllocationTotals before = allocationTotals();
    const std::int64_t mallocBefore = mallocInUseBytes();
    setAllocationCounting(true);
    double perCell = 0;
    {
        auto emulator = std::make_unique<ANSITerminalEmulator>(kRows, kCols, kFullScrollback);
        TerminalSnapshot held = emulator->snapshot();
        feedLikePane(*emulator, held, fill);
        // Counting stops before the totals are read and printed, so the printing is not counted.
        setAllocationCounting(false);
        const AllocationTotals after = allocationTotals();
        const std::int64_t mallocAfter = mallocInUseBytes();
        // For example, (50 000 + 28) rows × 100 columns = 5 002 800 cells, and 40 MiB live over
        // them is about 8.38 B/cell.
        const int storedRows = held.scrollback().size() + held.grid().size();
        const double cells = static_cast<double>(storedRows) * kCols;
        // The emulator and the held snapshot are both still alive in this scope, so the live delta
        // covers what a pane keeps.
        perCell = static_cast<double>(after.liveBytes - before.liveBytes) / cells;
        std::printf(
            "%-9s rows stored %d (scrollback %d), live %.1f MiB in %lld blocks: %.2f B/cell "
            "(malloc in-use delta %.2f B/cell, allocated in total %.1f MiB)\n",
            coloured ? "coloured" : "plain", storedRows, held.scrollback().size(),
            static_cast<double>(after.liveBytes - before.liveBytes) / kMiB,
            static_cast<long long>(after.allocations - before.allocations), perCell,
            static_cast<double>(mallocAfter - mallocBefore) / cells,
            static_cast<double>(after.allocatedBytes - before.allocatedBytes) / kMiB);
        // Counting is on again while the snapshot and emulator are destroyed at the closing brace,
        // so their frees are counted just as their allocations were.
        setAllocationCounting(true);
    }
    setAllocationCounting(false);
    return perCell;
}

void measureMemory(std::vector<GoalLine>& goals) {
    std::printf("\n== Memory: %d + %d rows of %d printed columns, scrollback limit %d\n",
                kFullScrollback, kRows, kCols, kFullScrollback);
    const double plain = measureBytesPerCell(false);
    // The coloured figure is only printed; only the plain figure is checked against a goal.
    measureBytesPerCell(true);
    std::fflush(stdout);
    goals.push_back({"memory per stored cell (bytes, full 50000 x 100 scrollback)", plain,
                     kBytesPerCellGoal, false});
}

int runProfile(const std::string& profile, int repeat, const std::vector<BenchCorpus>& corpora,
               const std::vector<std::uint8_t>& prefill) {
    // Both suffixes are five characters long and are stripped to get the corpus name. "short,full"
    // looks up "short" with a 50 000-row limit and the prefill, ",none" uses limit 0, and a bare
    // name uses the pane limit.
    const bool full = profile.ends_with(",full");
    const bool none = profile.ends_with(",none");
    const std::string name = full || none ? profile.substr(0, profile.size() - 5) : profile;
    const int limit = full ? kFullScrollback : none ? 0 : kPaneScrollback;
    for (const BenchCorpus& corpus : corpora) {
        if (corpus.name == name) {
            // Fed `repeat` times, so that a sampling profiler sees the feed rather than the
            // making of the corpora.
            double seconds = 0;
            for (int run = 0; run < repeat; ++run) {
                // Only the full variant is prefilled; ",none" and bare names start from an empty
                // emulator.
                const double once = full ? timeVornTerm(corpus, kFullScrollback, prefill)
                                         : timeVornTerm(corpus, limit);
                // The first run sets the figure, and later runs keep the smallest time.
                seconds = run == 0 ? once : std::min(seconds, once);
            }
            std::printf("%s%s: %.1f MB/s\n", corpus.name.c_str(),
                        full   ? " (full scrollback)"
                        : none ? " (no scrollback)"
                               : "",
                        megabytesPerSecond(corpus.bytes.size(), seconds));
            // A second run counts the heap traffic of the same feed (prefill included).
            const AllocationTotals before = allocationTotals();
            setAllocationCounting(true);
            // This extra run is counted but not timed. Because the prefill is fed inside the
            // counted call, it is added to the divisor when full. For example, 65 536 allocations
            // over 33 554 432 bytes is 2.0 per KiB.
            full ? timeVornTerm(corpus, kFullScrollback, prefill) : timeVornTerm(corpus, limit);
            setAllocationCounting(false);
            const AllocationTotals after = allocationTotals();
            std::printf("heap allocations: %lld (%.1f per KiB fed, %.1f MiB allocated)\n",
                        static_cast<long long>(after.allocations - before.allocations),
                        static_cast<double>(after.allocations - before.allocations) * 1024.0 /
                            static_cast<double>(corpus.bytes.size() + (full ? prefill.size() : 0)),
                        static_cast<double>(after.allocatedBytes - before.allocatedBytes) /
                            static_cast<double>(kMiB));
            return 0;
        }
    }
    // When no corpus name matches, this is reported with exit status 2, the same as for a bad
    // argument.
    std::printf("unknown corpus: %s\n", name.c_str());
    return 2;
}

void printSummary(const std::vector<GoalLine>& goals) {
    std::printf("\n== Summary\n");
    int misses = 0;
    for (const GoalLine& line : goals) {
        // atLeast picks the direction of the test, so 0.85 passes a goal of at least 0.8, and 2.3
        // misses a goal of at most 2.0.
        const bool pass = line.atLeast ? line.figure >= line.goal : line.figure <= line.goal;
        misses += pass ? 0 : 1;
        std::printf("%-62s %8.2f  goal %s %-5.1f %s\n", line.name.c_str(), line.figure,
                    line.atLeast ? ">=" : "<=", line.goal, pass ? "PASS" : "MISS");
    }
    // The number of goals met is the total minus the misses.
    std::printf("%d of %zu goals met\n", static_cast<int>(goals.size()) - misses, goals.size());
}

} // namespace
} // namespace vornterm::bench

int main(int argc, char** argv) {
    using namespace vornterm::bench;
    const Options options = parseOptions(argc, argv);
    // VORNTERM_BENCH_BUILD_TYPE has to be defined as a string when this file is compiled.
    std::printf("bench_terminal (%s build): corpora of %.1f MiB each\n", VORNTERM_BENCH_BUILD_TYPE,
                static_cast<double>(options.corpusBytes) / static_cast<double>(kMiB));
    // The corpora and the prefill are built once, before any timing, and every measurement shares
    // them.
    const std::vector<BenchCorpus> corpora = makeAllCorpora(options.corpusBytes);
    const std::vector<std::uint8_t> prefill =
        makeFullWidthLines(kFullScrollback + kRows, kCols, false);

    // Profile mode feeds only VornTerm and skips the tables and the summary.
    if (!options.profile.empty()) {
        return runProfile(options.profile, options.repeat, corpora, prefill);
    }

    std::vector<GoalLine> goals;
    // Each measurement appends its goal rows in turn; the summary reads them all at the end.
    measureThroughput(options, corpora, goals);
    measureFullScrollback(options, corpora, prefill, goals);
    measureSnapshots(options, prefill, goals);
    measureMemory(goals);
    printSummary(goals);
    // A benchmark reports; it does not fail the build.
    return 0;
}
