// Whole-screen operations: alternate screen, resize without reflow, reset, clear, scrollback limit,
// and text extraction.
#include "TerminalTestSupport.h"

namespace vornterm {
namespace {

using test::screenLines;

// Joins "line0", "line1", … with CRLF between them and none after, so the cursor ends on the last
// line written: a count of 4 leaves it on row 3.
std::string numberedLines(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += (i ? "\r\n" : "") + std::string("line") + std::to_string(i);
    }
    return out;
}

// Resizing to the current size must leave the revision and the scroll region alone, while a real
// resize bumps the revision by exactly one and resets the region to the whole screen.
TEST(TerminalScreen, resizeToTheSameSizeChangesNothing) {
    ANSITerminalEmulator emulator(24, 80, 10);
    // Sets the scroll region to rows 5 through 10, one-based, so scrollTop reads 4 in zero-based
    // rows.
    emulator.feed("\x1b[5;10r");
    const auto revision = emulator.revision();
    emulator.resize(24, 80);
    EXPECT_EQ(emulator.revision(), revision);
    EXPECT_EQ(emulator.scrollTop(), 4);
    // Asks for 1 row by 5 columns; the expectations below show the emulator raises this to 2 rows
    // by 10 columns.
    emulator.resize(1, 5);
    EXPECT_EQ(emulator.rows(), 2);
    EXPECT_EQ(emulator.cols(), 10);
    EXPECT_EQ(emulator.revision(), revision + 1);
    EXPECT_EQ(emulator.scrollTop(), 0);
    EXPECT_EQ(emulator.scrollBottom(), 1);
}

// Only four rows hold text and the cursor sits on row 3, so the 14 rows dropped are all empty rows
// below it: nothing goes to the scrollback and the cursor keeps its row.
TEST(TerminalScreen, shrinkingGivesUpEmptyRowsBelowTheCursorFirst) {
    ANSITerminalEmulator emulator(24, 80, 100);
    emulator.feed(numberedLines(4));
    emulator.resize(10, 80);
    EXPECT_EQ(emulator.cursorRow(), 3);
    EXPECT_EQ(emulator.scrollbackSize(), 0);
    EXPECT_EQ(emulator.lineText(0), "line0");
    EXPECT_EQ(emulator.lineText(3), "line3");
}

// With all 24 rows full and the cursor on row 23, losing 4 rows sends line0 to line3 into the
// scrollback and moves the cursor to row 23 - 4 = 19.
TEST(TerminalScreen, shrinkingAFullScreenPushesTopRowsIntoTheScrollback) {
    ANSITerminalEmulator emulator(24, 80, 100);
    emulator.feed(numberedLines(24));
    emulator.resize(20, 80);
    EXPECT_EQ(emulator.cursorRow(), 19);
    ASSERT_EQ(emulator.scrollbackSize(), 4);
    EXPECT_EQ(emulator.scrollbackRow(0).text(), "line0");
    EXPECT_EQ(emulator.scrollbackRow(3).text(), "line3");
    EXPECT_EQ(emulator.lineText(0), "line4");
    EXPECT_TRUE(emulator.checkInvariants());
}

TEST(TerminalScreen, rowsOnAColouredBackgroundAreNotEmpty) {
    ANSITerminalEmulator emulator(4, 10, 100);
    // SGR 44 followed by ED paints every cell from the cursor to the end of the screen blue, so
    // the rows under the cursor count as content even though they hold no characters.
    emulator.feed("a\x1b[44m\x1b[J\x1b[0m");
    // The coloured rows below the cursor cannot be given up, so the two top rows go to the
    // scrollback instead and the cursor stays on row 0.
    emulator.resize(2, 10);
    EXPECT_EQ(emulator.scrollbackSize(), 2);
    EXPECT_EQ(emulator.cursorRow(), 0);
}

// On the alternate screen the rows cut off the top are dropped rather than kept as history.
TEST(TerminalScreen, shrinkingTheAlternateScreenDiscardsTopRows) {
    ANSITerminalEmulator emulator(4, 10, 100);
    emulator.feed("\x1b[?1049h" + numberedLines(4));
    emulator.resize(2, 10);
    EXPECT_EQ(emulator.scrollbackSize(), 0);
    EXPECT_EQ(screenLines(emulator), (std::vector<std::string>{"line2", "line3"}));
}

TEST(TerminalScreen, narrowingCutsAndWideningPadsWithoutReflow) {
    ANSITerminalEmulator emulator(3, 80, 100);
    // The 80 b's fill row 1 exactly, leaving the cursor in the last column with a wrap pending.
    emulator.feed(std::string(60, 'a') + "\r\n" + std::string(80, 'b'));
    // Narrowing cuts row 0 to its first 40 cells and pulls the cursor column back to 39; widening
    // afterwards pads the rows with blanks and does not bring the cut text back.
    emulator.resize(3, 40);
    EXPECT_EQ(emulator.lineText(0), std::string(40, 'a'));
    EXPECT_EQ(emulator.cursorCol(), 39);
    emulator.resize(3, 80);
    EXPECT_EQ(emulator.lineText(0), std::string(40, 'a'));
    EXPECT_EQ(emulator.lineText(1), std::string(40, 'b'));
    EXPECT_EQ(emulator.gridRow(1).size(), 80);
    EXPECT_FALSE(emulator.pendingWrap());
}

// Rows keep the width they had when they scrolled out: "a" leaves at 10 columns, while "b" and "c"
// leave after the resize at 20 columns.
TEST(TerminalScreen, scrollbackRowsKeepTheirWidth) {
    ANSITerminalEmulator emulator(2, 10, 100);
    emulator.feed("a\r\nb\r\nc");
    emulator.resize(2, 20);
    emulator.feed("\r\nd\r\ne");
    const TerminalSnapshot snapshot = emulator.snapshot();
    ASSERT_EQ(snapshot.scrollback().size(), 3);
    EXPECT_EQ(snapshot.scrollback()[0].size(), 10);
    EXPECT_EQ(snapshot.scrollback()[2].size(), 20);
}

TEST(TerminalScreen, alternateScreenRestoresThePrimaryExactly) {
    ANSITerminalEmulator emulator(3, 10, 100);
    // Row 1 ends full, the rendition is bold red and the region covers rows 2 to 3; the CUP then
    // rewrites the last cell, which leaves a wrap pending in the saved state.
    emulator.feed("abc\r\n0123456789\x1b[1;31m\x1b[2;3r");
    emulator.feed("\x1b[2;10H0");
    const std::string before = test::describe(emulator.snapshot());
    const TerminalCellAttributes attributes = emulator.currentAttributes();
    emulator.feed("\x1b[?1049h");
    EXPECT_TRUE(emulator.isAlternateScreen());
    EXPECT_EQ(emulator.visibleText(), "\n\n");
    EXPECT_EQ(emulator.cursorRow(), 0);
    EXPECT_EQ(emulator.currentAttributes(), attributes);
    // Entering with 1049h a second time while already on the alternate screen must keep the first
    // saved state; the checks below expect the pre-entry attributes to come back, not the reset
    // ones.
    emulator.feed("\x1b[0mfull screen app\x1b[?1049h");
    // Mode 47 reset also leaves the alternate screen and restores what 1049h saved, including the
    // pending wrap and the region.
    emulator.feed("\x1b[?47l");
    EXPECT_FALSE(emulator.isAlternateScreen());
    EXPECT_EQ(test::describe(emulator.snapshot()), before);
    EXPECT_EQ(emulator.currentAttributes(), attributes);
    EXPECT_TRUE(emulator.pendingWrap());
    EXPECT_EQ(emulator.scrollTop(), 1);
    // Because the wrap was still pending on row 1 and the region covers rows 1 to 2, the X lands
    // at the start of row 2.
    emulator.feed("X");
    EXPECT_EQ(emulator.lineText(2), "X") << "pending wrap restored";
}

// The primary screen saved on entry is fitted to the size in force on leaving: grown rows and
// columns are padded, and shrinking drops the top rows without adding them to the scrollback.
TEST(TerminalScreen, leavingTheAlternateScreenFitsTheSavedScreen) {
    ANSITerminalEmulator grown(24, 80, 100);
    grown.feed(numberedLines(24));
    grown.feed("\x1b[?1049h");
    grown.resize(30, 100);
    grown.feed("\x1b[?1049l");
    EXPECT_EQ(grown.rows(), 30);
    EXPECT_EQ(grown.gridRow(0).size(), 100);
    EXPECT_EQ(grown.lineText(23), "line23");
    EXPECT_EQ(grown.lineText(24), "");
    EXPECT_EQ(grown.gridRow(29).size(), 100);
    EXPECT_TRUE(grown.checkInvariants());

    ANSITerminalEmulator shrunk(24, 80, 100);
    shrunk.feed(numberedLines(24));
    shrunk.feed("\x1b[?1049h");
    // Cutting 24 rows to 20 drops line0 to line3, so line4 becomes the top row and the saved
    // cursor row 23 becomes 19.
    shrunk.resize(20, 60);
    shrunk.feed("\x1b[?1049l");
    EXPECT_EQ(shrunk.lineText(0), "line4");
    EXPECT_EQ(shrunk.gridRow(0).size(), 60);
    EXPECT_EQ(shrunk.scrollbackSize(), 0) << "saved rows are not history";
    EXPECT_EQ(shrunk.cursorRow(), 19);
    EXPECT_TRUE(shrunk.checkInvariants());
}

TEST(TerminalScreen, fullResetAbandonsTheAlternateScreen) {
    ANSITerminalEmulator emulator(3, 10, 100);
    // The literal is split after "\x1b" because a hex escape would otherwise also take the
    // following hex digit, 7 here and c below. Before the reset, one line has scrolled out, the
    // title is "t", one BEL has sounded, modes 1, 25 and 2004 are set, underline is on and the
    // cursor is saved.
    emulator.feed("a\r\nb\r\nc\r\nd\x1b]2;t\x07\x07\x1b[?1;25;2004h\x1b[4m\x1b"
                  "7");
    emulator.feed("\x1b[?1049hxyz\x1b[2;3r\x1b"
                  "c");
    EXPECT_FALSE(emulator.isAlternateScreen());
    EXPECT_EQ(emulator.visibleText(), "\n\n");
    EXPECT_EQ(emulator.scrollbackSize(), 1);
    EXPECT_EQ(emulator.windowTitle(), "t");
    EXPECT_EQ(emulator.bellCount(), 1);
    EXPECT_FALSE(emulator.applicationCursorKeys());
    EXPECT_FALSE(emulator.bracketedPasteMode());
    EXPECT_EQ(emulator.currentAttributes(), TerminalCellAttributes());
    // After RIS the region spans all three rows, while the scrollback, title and bell count
    // survive.
    EXPECT_EQ(emulator.scrollBottom(), 2);
    emulator.feed("\x1b[2;2H\x1b"
                  "8");
    EXPECT_EQ(emulator.cursorRow(), 1) << "saved cursor discarded";
    emulator.feed("\x1b[?1049l");
    EXPECT_EQ(emulator.visibleText(), "\n\n") << "saved primary discarded";
    const auto revision = emulator.revision();
    emulator.reset();
    EXPECT_EQ(emulator.revision(), revision + 1);
}

// Clearing empties the scrollback and the screen and homes the cursor, but keeps the modes, the
// SGR rendition and the scroll region.
TEST(TerminalScreen, clearKeepsModesAndRendition) {
    ANSITerminalEmulator emulator(3, 10, 100);
    emulator.feed("a\r\nb\r\nc\r\nd\x1b[?2004h\x1b[1m\x1b[2;3r\x1b[3;5H");
    const auto revision = emulator.revision();
    emulator.clearScrollbackAndScreen();
    EXPECT_EQ(emulator.revision(), revision + 1);
    EXPECT_EQ(emulator.scrollbackSize(), 0);
    EXPECT_EQ(emulator.visibleText(), "\n\n");
    EXPECT_EQ(emulator.cursorRow(), 0);
    EXPECT_TRUE(emulator.bracketedPasteMode());
    EXPECT_TRUE(emulator.currentAttributes().bold);
    EXPECT_EQ(emulator.scrollTop(), 1);
}

TEST(TerminalScreen, scrollbackLimit) {
    ANSITerminalEmulator emulator(2, 10, 1000);
    // On a 2-row screen, 1002 lines scroll 1000 lines into a scrollback that is full at exactly
    // its limit.
    emulator.feed(numberedLines(1002));
    ASSERT_EQ(emulator.scrollbackSize(), 1000);
    const auto revision = emulator.revision();
    // Lowering the limit keeps the newest rows, here line900 to line999.
    emulator.setMaxScrollback(100);
    EXPECT_EQ(emulator.revision(), revision + 1);
    ASSERT_EQ(emulator.scrollbackSize(), 100);
    EXPECT_EQ(emulator.scrollbackRow(0).text(), "line900");
    EXPECT_EQ(emulator.scrollbackRow(99).text(), "line999");
    // A negative limit is stored as 0, and with a limit of 0 later scrolling keeps nothing.
    emulator.setMaxScrollback(-5);
    EXPECT_EQ(emulator.maxScrollback(), 0);
    EXPECT_EQ(emulator.scrollbackSize(), 0);
    emulator.feed("\r\nmore\r\nlines");
    EXPECT_EQ(emulator.scrollbackSize(), 0);
}

// Ten blocks of 97 lines, plus one empty first row, push well past the 300-row limit, so trimming
// runs repeatedly as rows arrive.
TEST(TerminalScreen, trimmingAcrossSegmentsKeepsOrder) {
    ANSITerminalEmulator emulator(2, 10, 300);
    for (int block = 0; block < 10; ++block) {
        emulator.feed("\r\n" + numberedLines(97));
    }
    ASSERT_EQ(emulator.scrollbackSize(), 300);
    const TerminalSnapshot snapshot = emulator.snapshot();
    const int total = snapshot.totalLineCount();
    EXPECT_EQ(ANSITerminalEmulator::textForRow(snapshot.line(total - 1)), "line96");
    for (int i = 1; i < 300; ++i) {
        const std::string a = snapshot.scrollback()[i - 1].text();
        const std::string b = snapshot.scrollback()[i].text();
        // Each row must number one more than the row before it, except an empty row or a block
        // restarting at line0.
        if (!a.empty() && !b.empty() && b != "line0") {
            EXPECT_EQ(std::stoi(b.substr(4)), std::stoi(a.substr(4)) + 1) << i;
        }
    }
}

TEST(TerminalScreen, textExtraction) {
    ANSITerminalEmulator emulator(3, 10, 0);
    // The tab only moves the cursor, so row 0 holds "ab" and two spaces, and trimming the trailing
    // spaces leaves "ab".
    emulator.feed("ab  \t\r\n\r\n x\t");
    EXPECT_EQ(emulator.lineText(0), "ab");
    EXPECT_EQ(emulator.lineText(2), " x");
    // Rows outside the screen read as empty text.
    EXPECT_EQ(emulator.lineText(-1), "");
    EXPECT_EQ(emulator.lineText(3), "");
    EXPECT_EQ(emulator.visibleText(), "ab\n\n x");
    TerminalRow row(4);
    row.set(0, PackedCell::make(U'a', 0));
    row.set(1, PackedCell::make(U'b', 0));
    EXPECT_EQ(ANSITerminalEmulator::textForRow(row), "ab");
    // Cell 2 is never set and reads as a space; only trailing U+0020 is trimmed, so the tab in
    // cell 3 protects it.
    row.set(3, PackedCell::make(U'\t', 0));
    EXPECT_EQ(ANSITerminalEmulator::textForRow(row), "ab \t") << "only U+0020 is trimmed";
    EXPECT_EQ(ANSITerminalEmulator(3, 10, 0).visibleText(), "\n\n");
    // With a scrollback limit of 0, the result holds just the three grid rows.
    EXPECT_EQ(emulator.allLines().size(), 3u);
}

} // namespace
} // namespace vornterm

namespace vornterm {
namespace {

// A full-screen program sets a region, the window grows, the program ends: output must scroll
// the whole screen again, not only the old region's rows.
TEST(TerminalScreen, leavingTheAlternateScreenAfterAResizeScrollsTheWholeScreen) {
    struct Case {
        const char* name;
        int rows;
        int cols;
    };
    // The cases change rows up, rows down and columns only; all of them must end with the region
    // reset to the full new height.
    const Case cases[] = {{"taller", 8, 20}, {"shorter", 3, 20}, {"only wider", 5, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ANSITerminalEmulator emulator(5, 20, 100);
        // The primary's region, rows 2 to 4, is saved on entry; the alternate screen then sets its
        // own region of rows 1 to 2.
        emulator.feed("\x1b[2;4r\x1b[?1049h\x1b[1;2r");
        emulator.resize(c.rows, c.cols);
        emulator.feed("\x1b[?1049l");
        EXPECT_EQ(emulator.scrollTop(), 0);
        EXPECT_EQ(emulator.scrollBottom(), c.rows - 1);
        EXPECT_TRUE(emulator.checkInvariants());
    }
    // Without a resize the saved region comes back as it was.
    ANSITerminalEmulator same(5, 20, 100);
    same.feed("\x1b[2;4r\x1b[?1049h\x1b[?1049l");
    EXPECT_EQ(same.scrollTop(), 1);
    EXPECT_EQ(same.scrollBottom(), 3);
}

} // namespace
} // namespace vornterm
