// Control sequences: cursor movement, erase, insert/delete, scrolling, scroll region, modes.
#include "TerminalTestSupport.h"

namespace vornterm {
namespace {

using test::runScreenCase;
using test::ScreenCase;
using test::screenLines;

// Text for the default three-row, ten-column screen. The first two rows fill all ten columns, so
// each CR LF follows a deferred wrap. The cursor ends at row 2, column 6, which is what the ED 3
// and ED 7 cases expect.
const std::string kThreeRows = "abcdefghij\r\nklmnopqrst\r\nuvwxyz";
// Joins the numbers 0 to count-1 with CR LF and leaves no trailing line break. For example,
// digitRows(3) is "0\r\n1\r\n2". When count equals the row count, the screen fills exactly without
// scrolling.
std::string digitRows(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += (i ? "\r\n" : "") + std::to_string(i);
    }
    return out;
}

// The last case on 12 rows shows two ways a count is handled. The twenty-digit CUF count is taken
// as absent, so the cursor moves one column, to 1. The ten-digit CUD count clamps at the last row,
// 11.
TEST(TerminalControl, cursorMovement) {
    // Screens are left empty in the table and only the row count is given. The column count stays
    // at its default, which the CUF clamp to column 9 shows is ten.
    const ScreenCase cases[] = {
        {"CUU stops at the region top", "\x1b[3;11r\x1b[4;1H\x1b[5A", {}, 2, 0, 12},
        {"CUU above the region stops at row 0", "\x1b[3;11r\x1b[2;1H\x1b[5A", {}, 0, 0, 12},
        {"CUU zero, absent and negative move one", "\x1b[5;1H\x1b[0A\x1b[A\x1b[-3A", {}, 1, 0, 12},
        {"CUD stops at the region bottom", "\x1b[1;10r\x1b[5;1H\x1b[9B", {}, 9, 0, 24},
        {"CUD below the region goes to the last row", "\x1b[1;10r\x1b[21;1H\x1b[5B", {}, 23, 0, 24},
        {"CUF clamps", "\x1b[99C", {}, 0, 9, 12},
        {"CUB clamps", "\x1b[5C\x1b[2D\x1b[9D", {}, 0, 0, 12},
        {"CNL ignores the region", "\x1b[1;3r\x1b[2C\x1b[5E", {}, 5, 0, 12},
        {"CPL", "\x1b[3;5H\x1b[F", {}, 1, 0, 12},
        {"CHA", "\x1b[5G", {}, 0, 4, 12},
        {"HPA grave clamps", "\x1b[99`", {}, 0, 9, 12},
        {"CUP is 1-based", "\x1b[2;3H", {}, 1, 2, 12},
        {"CUP 0;0 is home", "\x1b[5;5H\x1b[0;0H", {}, 0, 0, 12},
        {"CUP without parameters is home", "\x1b[5;5H\x1b[H", {}, 0, 0, 12},
        {"CUP clamps", "\x1b[999;999H", {}, 11, 9, 12},
        {"CUP empty row", "\x1b[;5H", {}, 0, 4, 12},
        {"HVP", "\x1b[3;4f", {}, 2, 3, 12},
        {"CUP ignores the region", "\x1b[5;8r\x1b[2;2H", {}, 1, 1, 12},
        {"VPA", "\x1b[4;4H\x1b[7d", {}, 6, 3, 12},
        {"spaces around parameters", "\x1b[ 3 ; 4 H", {}, 2, 3, 12},
        {"intermediate makes its parameter absent", "\x1b[3$;4H", {}, 0, 3, 12},
        {"overflowing count is absent, huge count clamps",
         "\x1b[99999999999999999999C\x1b[9999999999B",
         {},
         11,
         1,
         12},
    };
    // Each case is taken by value so that its copy's expected screen can be filled in before it
    // runs.
    for (ScreenCase c : cases) {
        // No case prints anything, so the expected screen is one blank row per screen row.
        c.screen.assign(std::size_t(c.rows), "");
        runScreenCase(c);
    }
}

// ED 1 and EL 1 erase through the cursor's own column, so with the cursor at column 4 the row
// keeps five spaces before "pqrst". ICH drops whatever passes the right margin, so ICH 99 at
// column 2 keeps only "ab". IL and DL leave the cursor's column as it was.
TEST(TerminalControl, eraseInsertDelete) {
    const ScreenCase cases[] = {
        {"ED 0", kThreeRows + "\x1b[2;5H\x1b[J", {"abcdefghij", "klmn", ""}, 1, 4},
        {"ED 1", kThreeRows + "\x1b[2;5H\x1b[1J", {"", "     pqrst", "uvwxyz"}, 1, 4},
        {"ED 2 keeps the cursor", kThreeRows + "\x1b[2;5H\x1b[2J", {"", "", ""}, 1, 4},
        {"ED 3 keeps the screen",
         kThreeRows + "\x1b[3J",
         {"abcdefghij", "klmnopqrst", "uvwxyz"},
         2,
         6},
        {"ED 7 does nothing", kThreeRows + "\x1b[7J", {"abcdefghij", "klmnopqrst", "uvwxyz"}, 2, 6},
        {"EL 0", kThreeRows + "\x1b[2;5H\x1b[K", {"abcdefghij", "klmn", "uvwxyz"}, 1, 4},
        {"EL 1", kThreeRows + "\x1b[2;5H\x1b[1K", {"abcdefghij", "     pqrst", "uvwxyz"}, 1, 4},
        {"EL 2", kThreeRows + "\x1b[2;5H\x1b[2K", {"abcdefghij", "", "uvwxyz"}, 1, 4},
        {"EL 3 does nothing",
         kThreeRows + "\x1b[2;5H\x1b[3K",
         {"abcdefghij", "klmnopqrst", "uvwxyz"},
         1,
         4},
        {"IL", "a\r\nb\r\nc\x1b[2;3H\x1b[L", {"a", "", "b"}, 1, 2},
        {"IL beyond the region", "a\r\nb\r\nc\x1b[2;1H\x1b[9L", {"a", "", ""}, 1, 0},
        {"IL outside the region", "a\r\nb\r\nc\x1b[1;2r\x1b[3;1H\x1b[L", {"a", "b", "c"}, 2, 0},
        {"DL", "a\r\nb\r\nc\x1b[2;1H\x1b[M", {"a", "c", ""}, 1, 0},
        {"DL inside a region", "a\r\nb\r\nc\x1b[1;2r\x1b[M", {"b", "", "c"}, 0, 0},
        {"DCH", "abcdefghijkl\x1b[9G\x1b[4P", {"abcdefgh", "", ""}, 0, 8, 3, 12},
        {"ICH", "abcdefghij\x1b[2G\x1b[2@", {"a  bcdefgh", "", ""}, 0, 1},
        {"ICH beyond the row", "abcdefghij\x1b[3G\x1b[99@", {"ab", "", ""}, 0, 2},
        {"ECH", "abcdef\x1b[3G\x1b[3X", {"ab   f", "", ""}, 0, 2},
        {"ECH beyond the row", "abcdefghij\x1b[8G\x1b[99X", {"abcdefg", "", ""}, 0, 7},
    };
    // These cases give no size, so they run on three rows of ten columns. The one exception is
    // DCH, which asks for twelve columns so that "abcdefghijkl" fits on one row and DCH 4 at
    // column 8 leaves "abcdefgh".
    for (const ScreenCase& c : cases) {
        runScreenCase(c);
    }
}

// SU 2 in region rows 5-9 drops "5" and "6", moves "7" to "9" up and blanks the last two rows. SD
// 9 in a five-row region blanks all of it. In the LF case the region is rows 1-2: "x" is pushed up
// to row 1, and rows 0 and 3 stay untouched. RI at row 1 moves "1" down to row 2 and loses "2".
TEST(TerminalControl, scrollingInsideTheRegion) {
    const ScreenCase cases[] = {
        {"SU in rows 5-9",
         digitRows(10) + "\x1b[6;10r\x1b[2S",
         {"0", "1", "2", "3", "4", "7", "8", "9", "", ""},
         0,
         0,
         10},
        {"SD blanks a short region",
         digitRows(10) + "\x1b[6;10r\x1b[9T",
         {"0", "1", "2", "3", "4", "", "", "", "", ""},
         0,
         0,
         10},
        {"SD in rows 0-2", digitRows(4) + "\x1b[1;3r\x1b[T", {"", "0", "1", "3"}, 0, 0, 4},
        {"LF at the region bottom", "\x1b[2;3r\x1b[3;1Hx\r\ny", {"", "x", "y", ""}, 2, 1, 4},
        {"RI at the region top",
         digitRows(4) + "\x1b[2;3r\x1b[2;1H\x1bM",
         {"0", "", "1", "3"},
         1,
         0,
         4},
    };
    for (const ScreenCase& c : cases) {
        runScreenCase(c);
    }
    // Scrolling inside a region that does not start at row 0 records nothing into the scrollback,
    // even though the scrollback has room for 100 rows.
    ANSITerminalEmulator emulator(10, 10, 100);
    emulator.feed(digitRows(10) + "\x1b[6;10r\x1b[2S");
    EXPECT_EQ(emulator.scrollbackSize(), 0);
}

// A top greater than or equal to the bottom ("10;5", "5;5") gives the full screen. An absent
// bottom runs to the last row. "1;99" also ends at row 23. A two-row region at the bottom,
// "23;24", is accepted.
TEST(TerminalControl, scrollRegionBounds) {
    const struct {
        const char* text;
        int top;
        int bottom;
    } cases[] = {
        {"5;10", 4, 9}, {"10;5", 0, 23}, {"5;5", 0, 23},  {"5", 4, 23},
        {"", 0, 23},    {"0;0", 0, 23},  {"1;99", 0, 23}, {"23;24", 22, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ANSITerminalEmulator emulator(24, 80, 0);
        emulator.feed(std::string("\x1b[9;9H") + "\x1b[" + c.text + "r");
        EXPECT_EQ(emulator.scrollTop(), c.top);
        EXPECT_EQ(emulator.scrollBottom(), c.bottom);
        // The cursor was first put at row 8, column 8. Finding it at 0,0 shows that each region
        // setting here homes the cursor, whether the region is accepted or not.
        EXPECT_EQ(emulator.cursorRow(), 0);
        EXPECT_EQ(emulator.cursorCol(), 0);
    }
}

// ED 2 paints the blue background alone into every cell; bold, italic and the red foreground are
// not carried. IL at row 0 then pushes that erased row down to row 1. The inserted row 0 has
// default attributes.
TEST(TerminalControl, erasePaintsTheCurrentBackground) {
    ANSITerminalEmulator emulator(3, 10, 0);
    emulator.feed("abc\x1b[1;3;31;44m\x1b[2J\x1b[L");
    TerminalCellAttributes erase;
    erase.bg = TerminalColor::ansi16(4);
    const TerminalSnapshot snapshot = emulator.snapshot();
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(snapshot.grid()[0].attributes(c), TerminalCellAttributes()) << "inserted row";
        EXPECT_EQ(snapshot.grid()[1].attributes(c), erase);
        EXPECT_EQ(snapshot.grid()[1].scalar(c), U' ');
    }
    // The cursor is at row 1, column 2. ECH 2 paints columns 2-3 magenta. DCH 1 then shifts the
    // row left: magenta column 3 becomes column 2, blue column 4 becomes column 3, and a magenta
    // blank enters at column 9.
    emulator.feed("\x1b[2;3H\x1b[0;45m\x1b[2X\x1b[P");
    TerminalCellAttributes magenta;
    magenta.bg = TerminalColor::ansi16(5);
    const TerminalRow& row = emulator.gridRow(1);
    EXPECT_EQ(row.attributes(1), erase);
    EXPECT_EQ(row.attributes(2), magenta);
    EXPECT_EQ(row.attributes(3), erase);
    EXPECT_EQ(row.attributes(9), magenta);
}

TEST(TerminalControl, privateModes) {
    ANSITerminalEmulator emulator(3, 10, 0);
    emulator.feed("\x1b[?25l");
    EXPECT_FALSE(emulator.cursorVisible());
    emulator.feed("\x1b[?25h\x1b[?1;2004h");
    EXPECT_TRUE(emulator.cursorVisible());
    EXPECT_TRUE(emulator.applicationCursorKeys());
    EXPECT_TRUE(emulator.bracketedPasteMode());
    // Mode 2004 in this list is reset, but application cursor keys stay set. Neither the "1:2"
    // entry nor the trailing "1 " turns mode 1 off.
    emulator.feed("\x1b[?;2004;1:2;1 l");
    EXPECT_FALSE(emulator.bracketedPasteMode());
    EXPECT_TRUE(emulator.applicationCursorKeys()) << "\"1 \" holds white space: skipped";
    // A mode request, a private ED and the non-private 2004 reset all leave mode 1 on. The
    // alternate screen was never entered.
    emulator.feed("\x1b[?1$p\x1b[?1J\x1b[2004l");
    EXPECT_TRUE(emulator.applicationCursorKeys());
    EXPECT_FALSE(emulator.isAlternateScreen());
    // Resetting mode 47 while already on the main screen keeps the main screen.
    emulator.feed("\x1b[?47l");
    EXPECT_FALSE(emulator.isAlternateScreen());
}

// Sequences of plain numbers found whole in a block are read without their text; they must do
// what the same sequences do when collected byte by byte, at the end of a block or not.
TEST(TerminalControl, wholeSequencesActLikeCollectedOnes) {
    const char* sequences[] = {
        "\x1b[2;3H",        "\x1b[;5H",
        "\x1b[H",           "\x1b[0;0H",
        "\x1b[999;999H",    "\x1b[2;1234H",
        "\x1b[123456789B",  "\x1b[1234567890B",
        "\x1b[2:3H",        "\x1b[3;5r\x1b[4H\x1b[2L",
        "\x1b[;r",          "\x1b[2r\x1b[S",
        "\x1b[5;5H\x1b[1J", "\x1b[2;2H\x1b[K",
        "\x1b[2;2H\x1b[2X", "\x1b[1;3H\x1b[2P",
        "\x1b[1;3H\x1b[@",  "\x1b[2T",
        "\x1b[3d\x1b[4G",   "\x1b[2;4H\x1b[s\x1b[H\x1b[u",
        "\x1b[;;H",         "\x1b[2;3;4H",
        "\x1b[3;;5r\x1b[M", "\x1b[1;2;3;4;5;6;7;8;9;1;2;3;4;5;6;7H",
    };
    for (const char* sequence : sequences) {
        // The printed "xy" shows where the cursor is left after the sequence, and what background
        // the cells have.
        for (const std::string after : {"", "xy"}) {
            // A blue background is set first, so erases, inserts and scrolls show in the
            // description which background they paint.
            const std::string bytes = kThreeRows + "\x1b[44m" + sequence + after;
            SCOPED_TRACE(bytes);
            ANSITerminalEmulator whole(6, 12, 10);
            whole.feed(bytes);
            ANSITerminalEmulator bytewise(6, 12, 10);
            test::feedBytewise(bytewise, bytes);
            EXPECT_EQ(test::describe(whole.snapshot()), test::describe(bytewise.snapshot()));
        }
    }
}

TEST(TerminalControl, ignoredSequencesChangeNothing) {
    // Replies (6n, c) are queued for the child but leave the screen alone.
    const char* sequences[] = {"\x1b[>4;1m", "\x1b[!p",  "\x1b[=c", "\x1b[6n", "\x1b[c",
                               "\x1b[20l",   "\x1b[2 q", "\x1b[8t", "\x1b[?5J", "\x1b[?s"};
    for (const char* sequence : sequences) {
        // The leading ESC is skipped so the trace prints readably.
        SCOPED_TRACE(sequence + 1);
        ANSITerminalEmulator emulator(3, 10, 0);
        // Bold is set beforehand. ">4;1m" would turn on underline and bold if it were read as SGR,
        // and a soft reset ("!p") would clear bold, so the two attribute checks catch either
        // mistake.
        emulator.feed("ab\x1b[1m");
        const std::string before = test::describe(emulator.snapshot());
        emulator.feed(sequence);
        EXPECT_EQ(test::describe(emulator.snapshot()), before);
        EXPECT_TRUE(emulator.currentAttributes().bold);
        EXPECT_FALSE(emulator.currentAttributes().underline);
    }
}

} // namespace
} // namespace vornterm
