// Emulator core: construction, printing with deferred wrap, C0 controls, escape sequences, line
// feed into the scrollback, the title and the revision counter.
#include "TerminalTestSupport.h"

namespace vornterm {
namespace {

using test::runScreenCase;
using test::ScreenCase;
using test::screenLines;

// The emulator is asked for 1 row, 5 columns and a negative scrollback, and gets two rows, ten
// columns and no scrollback. visibleText joins the two empty rows with one newline.
TEST(ANSITerminalEmulator, constructionRaisesSizesToTheMinimums) {
    ANSITerminalEmulator emulator(1, 5, -3);
    EXPECT_EQ(emulator.rows(), 2);
    EXPECT_EQ(emulator.cols(), 10);
    EXPECT_EQ(emulator.maxScrollback(), 0);
    EXPECT_EQ(emulator.revision(), 0u);
    EXPECT_TRUE(emulator.cursorVisible());
    EXPECT_EQ(emulator.visibleText(), "\n");
    EXPECT_TRUE(emulator.checkInvariants());
}

// All cases run on three rows of ten columns, except the two HT cases, which use ten and twenty
// columns. Tab stops every eight columns put "A" at column 8. On ten columns the second tab cannot
// pass column 9, so "B" lands there; on twenty it goes to 16. BS and HT at a pending wrap both act
// from column 9 without wrapping.
TEST(ANSITerminalEmulator, printsAndExecutesControls) {
    // For "controls inside CSI collected", the CR is taken into the sequence rather than executed,
    // and CUF moves one column, from 3 to 4. For "CSI abandoned by ESC", the ESC starts a new
    // escape, so "7" saves the home position, and "Y" overwrites "X" after restoring. For "ESC 8
    // without save", the cursor stays at column 2.
    const ScreenCase cases[] = {
        {"print advances", "abc", {"abc", "", ""}, 0, 3},
        {"last column defers the wrap", "0123456789", {"0123456789", "", ""}, 0, 9},
        {"eleventh character wraps", "0123456789k", {"0123456789", "k", ""}, 1, 1},
        {"CR cancels the wrap", "0123456789\rX", {"X123456789", "", ""}, 0, 1},
        {"LF keeps the column", "ab\ncd", {"ab", "  cd", ""}, 1, 4},
        {"VT and FF are line feeds",
         "a\x0b"
         "b\x0c"
         "c",
         {"a", " b", "  c"},
         2,
         3},
        {"BS stops at column 0", "\b\bab\bX", {"aX", "", ""}, 0, 2},
        {"BS clears the wrap", "0123456789\bX", {"01234567X9", "", ""}, 0, 9},
        {"HT stops at the last column", "\tA\tB", {"        AB", "", ""}, 0, 9, 3, 10},
        {"HT in wide screen", "\tA\tB", {"        A       B", "", ""}, 0, 17, 3, 20},
        {"HT clears the wrap", "0123456789\tX", {"012345678X", "", ""}, 0, 9},
        {"other C0 and DEL ignored",
         "a\x01\x7f\x0e"
         "b",
         {"ab", "", ""},
         0,
         2},
        {"C1 is printed",
         "\xC2\x9B"
         "1m",
         {"\xC2\x9B"
          "1m",
          "", ""},
         0,
         3},
        {"malformed UTF-8", "\xFF\xC3(", {"\uFFFD\uFFFD(", "", ""}, 0, 3},
        {"combining mark joins the character before it",
         "e\xCC\x81x",
         {"e\xCC\x81x", "", ""},
         0,
         2},
        {"wrap at last row scrolls",
         "0123456789abcdefghij0123456789X",
         {"abcdefghij", "0123456789", "X"},
         2,
         1},
        {"ESC 7 / ESC 8",
         "ab\x1b"
         "7\r\ncd\x1b"
         "8X",
         {"abX", "cd", ""},
         0,
         3},
        {"ESC 8 without save",
         "ab\x1b"
         "8X",
         {"abX", "", ""},
         0,
         3},
        {"ESC D indexes",
         "ab\x1b"
         "Dc",
         {"ab", "  c", ""},
         1,
         3},
        {"ESC E next line",
         "ab\x1b"
         "Ec",
         {"ab", "c", ""},
         1,
         1},
        {"ESC M moves up", "\n\nab\x1bMc", {"", "  c", "ab"}, 1, 3},
        {"ESC M at top scrolls down", "ab\x1bMc", {"  c", "ab", ""}, 0, 3},
        {"charset designation ignored", "\x1b(Bx\x1b)0y", {"xy", "", ""}, 0, 2},
        {"DCS is text", "\x1bP1$r\x1b\\", {"1$r", "", ""}, 0, 3},
        {"unknown ESC ignored", "\x1b=\x1b>a", {"a", "", ""}, 0, 1},
        {"controls inside CSI collected", "abc\x1b[2\rC", {"abc", "", ""}, 0, 4},
        {"CSI abandoned by ESC",
         "\x1b[5\x1b"
         "7X\x1b"
         "8Y",
         {"Y", "", ""},
         0,
         1},
        {"long CSI truncated", "\x1b[" + std::string(200, '0') + "5CX", {" X", "", ""}, 0, 2},
        {"ESC c resets",
         "ab\x1b[1m\x1b"
         "cX",
         {"X", "", ""},
         0,
         1},
    };
    // In "long CSI truncated", the 200 zeros and the 5 move the cursor only one column.
    for (const ScreenCase& c : cases) {
        runScreenCase(c);
    }
}

TEST(ANSITerminalEmulator, pendingWrapIsClearedOrKeptAsEachFunctionSays) {
    // Movement clears the wrap, so the next character overwrites the last column; erase keeps it.
    ANSITerminalEmulator moved(3, 10, 0);
    // CUF at the pending column clamps at 9 and clears the wrap, so "X" replaces "9".
    moved.feed("0123456789\x1b[CX");
    EXPECT_EQ(screenLines(moved), (std::vector<std::string>{"012345678X", "", ""}));
    ANSITerminalEmulator erased(3, 10, 0);
    // EL 2 blanks row 0 but keeps the pending wrap, so "X" goes to row 1, column 0.
    erased.feed("0123456789\x1b[2KX");
    EXPECT_EQ(screenLines(erased), (std::vector<std::string>{"", "X", ""}));
    EXPECT_EQ(erased.cursorCol(), 1);
}

TEST(ANSITerminalEmulator, lineFeedRecordsIntoBoundedScrollback) {
    ANSITerminalEmulator kept(2, 10, 2);
    // Six rows on a two-row screen push "a" to "d" out. The limit of two keeps only the newest,
    // "c" and "d", oldest at index 0.
    kept.feed("a\r\nb\r\nc\r\nd\r\ne\r\nf");
    ASSERT_EQ(kept.scrollbackSize(), 2);
    EXPECT_EQ(kept.scrollbackRow(0).text(), "c");
    EXPECT_EQ(kept.scrollbackRow(1).text(), "d");
    EXPECT_EQ(screenLines(kept), (std::vector<std::string>{"e", "f"}));

    // A limit of zero keeps nothing, while the screen still scrolls.
    ANSITerminalEmulator none(2, 10, 0);
    none.feed("a\r\nb\r\nc");
    EXPECT_EQ(none.scrollbackSize(), 0);
    EXPECT_EQ(screenLines(none), (std::vector<std::string>{"b", "c"}));
}

TEST(ANSITerminalEmulator, lineFeedRecordsNothingInAlternateScreenOrPartialRegion) {
    ANSITerminalEmulator alternate(3, 10, 10);
    // Mode 1049 switches to the alternate screen, where line feeds at the bottom record nothing.
    alternate.feed("\x1b[?1049h\x1b[3;1Ha\nb\nc");
    EXPECT_EQ(alternate.scrollbackSize(), 0);

    ANSITerminalEmulator region(4, 10, 10);
    // Region rows 1-3 scroll by themselves: each CR LF at row 3 moves "a" up, until row 1 holds
    // "a" and row 3 holds "c", with row 0 left blank.
    region.feed("\x1b[2;4r\x1b[4;1Ha\r\nb\r\nc");
    EXPECT_EQ(region.scrollbackSize(), 0);
    EXPECT_EQ(screenLines(region), (std::vector<std::string>{"", "a", "b", "c"}));

    // Below the region the cursor stops at the last row without scrolling.
    ANSITerminalEmulator below(5, 10, 10);
    // The cursor stays on row 4 for the second and third LF. The column is kept, so "b" lands at
    // column 1.
    below.feed("\x1b[1;2r\x1b[4;1Ha\n\n\nb");
    EXPECT_EQ(screenLines(below), (std::vector<std::string>{"", "", "", "a", " b"}));
    EXPECT_EQ(below.scrollbackSize(), 0);
}

TEST(ANSITerminalEmulator, revisionCountsBlocksNotBytes) {
    ANSITerminalEmulator emulator(3, 10, 10);
    emulator.feed("");
    EXPECT_EQ(emulator.revision(), 0u);
    // A non-empty block counts even if it ends inside a UTF-8 sequence. The two bytes are held and
    // nothing is printed yet.
    emulator.feed("\xE2\x82");
    EXPECT_EQ(emulator.revision(), 1u);
    EXPECT_EQ(emulator.lineText(0), "");
    // The held bytes complete with this one into U+20AC.
    emulator.feed("\xAC");
    EXPECT_EQ(emulator.revision(), 2u);
    EXPECT_EQ(emulator.lineText(0), "\u20AC");
    emulator.feed("a\x1b"
                  "cb");
    EXPECT_EQ(emulator.revision(), 4u); // the block plus the reset inside it
}

TEST(ANSITerminalEmulator, bellCountsOnlyInGroundState) {
    ANSITerminalEmulator emulator(3, 10, 10);
    // The BEL inside the OSC ends the title and is not counted. The BELs before and after it
    // count, which makes two.
    emulator.feed("\x07\x1b]0;x\x07\x07");
    EXPECT_EQ(emulator.bellCount(), 2);
    EXPECT_EQ(emulator.windowTitle(), "x");
}

TEST(ANSITerminalEmulator, saveRestoreClampsToTheResizedScreen) {
    ANSITerminalEmulator emulator(40, 80, 10);
    // The position is saved at row 30, column 4 with bold set, and SGR 0 then clears bold.
    emulator.feed("\x1b[31;5H\x1b[1m\x1b"
                  "7\x1b[0m");
    emulator.resize(24, 80);
    emulator.feed("\x1b"
                  "8");
    // Restoring after shrinking to 24 rows clamps the row to 23, keeps column 4 and brings bold
    // back.
    EXPECT_EQ(emulator.cursorRow(), 23);
    EXPECT_EQ(emulator.cursorCol(), 4);
    EXPECT_TRUE(emulator.currentAttributes().bold);
}

// An ESC ends the OSC, and the CSI H that follows still homes the cursor. OSC numbers written as
// "00" or " 2", and an OSC with no semicolon, leave the title unchanged.
TEST(ANSITerminalEmulator, windowTitleFromOperatingSystemCommands) {
    const struct {
        const char* name;
        std::string bytes;
        std::string title;
        int cursorCol;
    } cases[] = {
        {"OSC 0 BEL", "ab\x1b]0;title\x07", "title", 2},
        {"OSC 2 ST", "ab\x1b]2;build\x1b\\", "build", 2},
        {"ended by ESC [ H", "ab\x1b]0;title\x1b[H", "title", 0},
        {"empty title", "\x1b]0;old\x07\x1b]0;\x07", "", 0},
        {"semicolons kept", "\x1b]0;a;b\x07", "a;b", 0},
        {"icon name ignored", "\x1b]0;old\x07\x1b]1;x\x07", "old", 0},
        {"working directory ignored", "\x1b]0;old\x07\x1b]7;file\x07", "old", 0},
        {"no semicolon", "\x1b]0;old\x07\x1b]0\x07", "old", 0},
        {"padded number", "\x1b]0;old\x07\x1b]00;x\x07\x1b] 2;y\x07", "old", 0},
        {"UTF-8 title", "\x1b]2;caf\xC3\xA9\x07", "caf\xC3\xA9", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ANSITerminalEmulator whole(3, 10, 0);
        whole.feed(c.bytes);
        EXPECT_EQ(whole.windowTitle(), c.title);
        EXPECT_EQ(whole.cursorCol(), c.cursorCol);
        // Fed one byte at a time, the same bytes must give the same title.
        ANSITerminalEmulator bytewise(3, 10, 0);
        test::feedBytewise(bytewise, c.bytes);
        EXPECT_EQ(bytewise.windowTitle(), c.title);
    }
    // ESC c resets the screen but keeps the window title.
    ANSITerminalEmulator reset(3, 10, 0);
    reset.feed("\x1b]2;kept\x07\x1b"
               "c");
    EXPECT_EQ(reset.windowTitle(), "kept");
}

} // namespace
} // namespace vornterm
