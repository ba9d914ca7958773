// Random bytes and operations: the invariants hold after every step and earlier snapshots never
// change. A quick deterministic companion to the fuzz target.
#include "TerminalTestSupport.h"

#include <random>

namespace vornterm {
namespace {

// Builds a block of 0 to 39 parts. About one part in three is a fragment: an introducer, half of a
// multibyte character, a final byte, a separator or a large number. The rest are random bytes.
// Fragments from different parts or blocks combine into sequences and split characters.
std::string randomBlock(std::mt19937& rng) {
    static const char* pieces[] = {"\x1b[",
                                   "\x1b]0;",
                                   "\x1b",
                                   "\x07",
                                   "\r\n",
                                   "\x1b[?1049h",
                                   "\x1b[?1049l",
                                   ";",
                                   "m",
                                   "H",
                                   "r",
                                   "\xE2\x82",
                                   "\xAC",
                                   "\xF0\x9F",
                                   "\x1b"
                                   "c",
                                   "38;2;",
                                   "\x1bM",
                                   "L",
                                   "M",
                                   "P",
                                   "@",
                                   "J",
                                   "K",
                                   "S",
                                   "T",
                                   "9999"};
    std::string out;
    const int parts = int(rng() % 40);
    for (int i = 0; i < parts; ++i) {
        if (rng() % 3 == 0) {
            out += pieces[rng() % std::size(pieces)];
        } else {
            out.push_back(char(rng() % 256));
        }
    }
    return out;
}

TEST(TerminalRandomInput, invariantsHoldAndSnapshotsStayFixed) {
    // A fixed seed makes every run feed the same steps, so a failing step number can be
    // reproduced.
    std::mt19937 rng(20261212);
    ANSITerminalEmulator emulator(6, 12, 40);
    std::vector<std::pair<TerminalSnapshot, std::string>> held;
    for (int step = 0; step < 4000; ++step) {
        switch (rng() % 12) {
        case 0:
            // The sizes range from -2 to 9 and from 0 to 29, so negative and zero sizes are tried
            // too.
            emulator.resize(int(rng() % 12) - 2, int(rng() % 30));
            break;
        case 1:
            // Ranges from -5 to 54, negatives included.
            emulator.setMaxScrollback(int(rng() % 60) - 5);
            break;
        case 2:
            if (rng() % 4 == 0) {
                emulator.reset();
            } else {
                emulator.clearScrollbackAndScreen();
            }
            break;
        case 3:
            (void)emulator.search(std::string(1, char('a' + rng() % 26)), rng() % 2 == 0);
            break;
        default:
            emulator.feed(randomBlock(rng));
            break;
        }
        std::string why;
        // Checked after every step, so a failure names the first step that broke an invariant,
        // with the reason checkInvariants reports.
        ASSERT_TRUE(emulator.checkInvariants(&why)) << "step " << step << ": " << why;
        // Steps 0, 50, ..., 3950 give 80 snapshots, each kept with the description taken at that
        // moment.
        if (step % 50 == 0) {
            TerminalSnapshot snapshot = emulator.snapshot();
            std::string description = test::describe(snapshot);
            held.emplace_back(std::move(snapshot), std::move(description));
        }
    }
    // Every later step must have left earlier snapshots unchanged.
    for (const auto& [snapshot, description] : held) {
        EXPECT_EQ(test::describe(snapshot), description);
    }
}

} // namespace
} // namespace vornterm
