// What programs told TERM=xterm-256color rely on beyond cursor motion: REP, tab stops, autowrap,
// origin mode, insert mode and the line-drawing character set.
#include "TerminalTestSupport.h"

namespace vornterm {
namespace {

using test::runScreenCase;
using test::ScreenCase;

TEST(TerminalCapabilities, repeatsTheLastPrintedCharacter) {
    const ScreenCase cases[] = {
        {"REP after a character", "a\x1b[5bX", {"aaaaaaX", "", ""}, 0, 7},
        {"REP without a count repeats once", "ab\x1b[b", {"abb", "", ""}, 0, 3},
        {"REP wraps like printing", "abcdefgh\x1b[3b", {"abcdefghhh", "h", ""}, 1, 1},
        {"REP before anything printed does nothing", "\x1b[5bX", {"X", "", ""}, 0, 1},
        // A huge count is clamped to a screenful (30 here), which scrolls by one line.
        {"REP with a huge count", "z\x1b[999999999b", {"zzzzzzzzzz", "zzzzzzzzzz", "z"}, 2, 1},
        {"REP of a line-drawing character",
         "\x1b(0q\x1b[3b\x1b(Bq",
         {"\u2500\u2500\u2500\u2500q", "", ""},
         0,
         5},
        {"REP of a wide character",
         "\xE4\xB8\xAD\x1b[2b",
         {"\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", "", ""},
         0,
         6},
    };
    for (const ScreenCase& c : cases) {
        runScreenCase(c);
    }
}

TEST(TerminalCapabilities, tabStopsCanBeSetClearedAndWalked) {
    const ScreenCase cases[] = {
        {"default stops every 8", "\tA\tB", {"        A       B", "", ""}, 0, 17, 3, 20},
        {"HTS adds a stop", "\x1b[4G\x1bH\rX\tY", {"X  Y", "", ""}, 0, 4, 3, 20},
        {"TBC clears the stop at the cursor",
         "\x1b[9G\x1b[g\r\tZ",
         {"                Z", "", ""},
         0,
         17,
         3,
         20},
        {"TBC 3 clears every stop", "\x1b[3g\tZ", {"                   Z", "", ""}, 0, 19, 3, 20},
        {"CHT moves over several stops", "\x1b[2IX", {"                X", "", ""}, 0, 17, 3, 20},
        {"CBT moves back", "\x1b[19G\x1b[ZX", {"                X", "", ""}, 0, 17, 3, 20},
        {"CBT stops at column 0", "abc\x1b[9ZX", {"Xbc", "", ""}, 0, 1, 3, 20},
        {"CHT stops at the last column",
         "\x1b[99IX",
         {"                   X", "", ""},
         0,
         19,
         3,
         20},
        {"full reset restores the defaults",
         "\x1b[3g\x1b"
         "c\tX",
         {"        X", "", ""},
         0,
         9,
         3,
         20},
    };
    for (const ScreenCase& c : cases) {
        runScreenCase(c);
    }
}

TEST(TerminalCapabilities, autowrapOriginAndInsertModes) {
    const ScreenCase cases[] = {
        {"no autowrap: the last column is overwritten",
         "\x1b[?7l0123456789abc",
         {"012345678c", "", ""},
         0,
         9},
        {"autowrap back on wraps again",
         "\x1b[?7l0123456789\x1b[?7h\rabcdefghijk",
         {"abcdefghij", "k", ""},
         1,
         1},
        {"origin mode: rows count from the region's top",
         "\x1b[2;3r\x1b[?6h\x1b[1;1HA\x1b[5;2HB",
         {"", "A", " B"},
         2,
         2},
        {"origin mode homes to the region's top", "\x1b[2;3r\x1b[?6hX", {"", "X", ""}, 1, 1},
        {"origin mode off: absolute rows",
         "\x1b[2;3r\x1b[?6h\x1b[?6l\x1b[3;1HY",
         {"", "", "Y"},
         2,
         1},
        {"insert mode shifts the rest right",
         "abcdef\r\x1b[4hXY\x1b[4lZ",
         {"XYZbcdef", "", ""},
         0,
         3},
        {"insert mode drops cells pushed past the edge",
         "0123456789\r\x1b[4hab",
         {"ab01234567", "", ""},
         0,
         2},
    };
    for (const ScreenCase& c : cases) {
        runScreenCase(c);
    }
}

TEST(TerminalCapabilities, lineDrawingSetIsDesignatedAndShifted) {
    const ScreenCase cases[] = {
        {"G0 line drawing", "\x1b(0lqqk\x1b(B", {"\u250C\u2500\u2500\u2510", "", ""}, 0, 4},
        {"back to ASCII", "\x1b(0x\x1b(Bx", {"\u2502x", "", ""}, 0, 2},
        {"the whole set",
         "\x1b(0`afgjklmnopqrstuvwxyz{|}~",
         {"\u25C6\u2592\u00B0\u00B1\u2518\u2510\u250C\u2514\u253C\u23BA",
          "\u23BB\u2500\u23BC\u23BD\u251C\u2524\u2534\u252C\u2502\u2264",
          "\u2265\u03C0\u2260\u00A3\u00B7"},
         2,
         5},
        {"letters outside the set stay", "\x1b(0ABC", {"ABC", "", ""}, 0, 3},
        {"SO shifts to G1, SI back", "\x1b)0q\x0eq\x0fq", {"q\u2500q", "", ""}, 0, 3},
        {"G1 without SO stays ASCII", "\x1b)0q", {"q", "", ""}, 0, 1},
        {"other sets read as ASCII", "\x1b(Aq\x1b(Uq", {"qq", "", ""}, 0, 2},
        {"ESC 7 / ESC 8 keep the set",
         "\x1b(0\x1b"
         "7\x1b(B\x1b"
         "8q",
         {"\u2500", "", ""},
         0,
         1},
        {"ESC # 8 fills the screen with E",
         "ab\x1b#8",
         {"EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"},
         0,
         0},
    };
    for (const ScreenCase& c : cases) {
        runScreenCase(c);
    }
}

} // namespace
} // namespace vornterm

namespace vornterm {
namespace {

TEST(TerminalCapabilities, answersQueriesInOrder) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string replies;
    };
    const Case cases[] = {
        {"device status", "\x1b[5n", "\x1b[0n"},
        {"cursor position", "ab\r\nc", ""},
        {"cursor position report", "ab\r\nc\x1b[6n", "\x1b[2;2R"},
        {"DEC form", "\x1b[3;7H\x1b[?6n", "\x1b[?3;7R"},
        {"pending wrap reports the last column", "0123456789\x1b[6n", "\x1b[1;10R"},
        {"origin mode reports within the region", "\x1b[2;3r\x1b[?6h\x1b[2;4H\x1b[6n", "\x1b[2;4R"},
        {"primary attributes", "\x1b[c\x1b[0c", "\x1b[?62;22c\x1b[?62;22c"},
        {"secondary attributes", "\x1b[>c\x1b[>0c", "\x1b[>1;10;0c\x1b[>1;10;0c"},
        {"in order", "\x1b[6n\x1b[5n\x1b[c", "\x1b[1;1R\x1b[0n\x1b[?62;22c"},
        {"mode set and reset", "\x1b[?2004h\x1b[?2004$p\x1b[?7l\x1b[?7$p",
         "\x1b[?2004;1$y\x1b[?7;2$y"},
        {"mouse modes", "\x1b[?1002h\x1b[?1000$p\x1b[?1002$p", "\x1b[?1000;2$y\x1b[?1002;1$y"},
        {"unknown mode", "\x1b[?12345$p", "\x1b[?12345;0$y"},
        {"ANSI modes", "\x1b[4h\x1b[4$p\x1b[20$p", "\x1b[4;1$y\x1b[20;4$y"},
        {"other reports ignored", "\x1b[1n\x1b[?15n\x1b[1c\x1b[>1c", ""},
        // 'A' (0x41) and 'B' (0x42) in two cells, the 28 other cells blanks (0x20):
        // 0x41 + 0x42 + 28 * 0x20 = 0x403, negated in 16 bits.
        {"rectangle checksum", "AB\x1b[1;1;1;1;3;10*y", "\x1bP1!~FBFD\x1b\\"},
        {"rectangle checksum of one cell", "AB\x1b[7;1;1;2;1;2*y", "\x1bP7!~FFBE\x1b\\"},
        {"bold counts", "\x1b[1mA\x1b[m\x1b[2;1;1;1;1;1*y", "\x1bP2!~FF3F\x1b\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ANSITerminalEmulator whole(3, 10, 0);
        whole.feed(c.bytes);
        EXPECT_EQ(whole.takeReplies(), c.replies);
        EXPECT_FALSE(whole.hasReplies());
        ANSITerminalEmulator bytewise(3, 10, 0);
        test::feedBytewise(bytewise, c.bytes);
        EXPECT_EQ(bytewise.takeReplies(), c.replies) << "fed byte by byte";
    }
}

TEST(TerminalCapabilities, replyQueueIsBounded) {
    ANSITerminalEmulator emulator(3, 10, 0);
    std::string flood;
    for (int i = 0; i < 10000; ++i) {
        flood += "\x1b[6n";
    }
    emulator.feed(flood);
    const std::string replies = emulator.takeReplies();
    EXPECT_LE(replies.size(), ANSITerminalEmulator::kMaxReplyBytes);
    EXPECT_GT(replies.size(), ANSITerminalEmulator::kMaxReplyBytes - 8);
    EXPECT_TRUE(replies.starts_with("\x1b[1;1R\x1b[1;1R"));
    // Taken replies make room for new ones.
    emulator.feed("\x1b[5n");
    EXPECT_EQ(emulator.takeReplies(), "\x1b[0n");
}

} // namespace
} // namespace vornterm
