// What programs told TERM=xterm-256color rely on beyond cursor motion: REP, tab stops, autowrap,
// origin mode, insert mode and the line-drawing character set.
#include "TerminalTestSupport.h"

namespace vornterm {
namespace {

using test::runScreenCase;
using test::ScreenCase;

// REP (CSI Ps b) repeats the last printed character Ps times, once when Ps is absent. Repeats wrap
// and scroll just as printing does. For example, "a" plus 5 repeats gives six a's, X lands in
// column 6 and the cursor ends at column 7. A line-drawing glyph stays mapped when repeated, and
// each wide character takes two columns, so three of them leave the cursor at 6.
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

// The extra 3, 20 give a 20-column screen, so the default stops at 8 and 16 both fit. CHA 4 is
// one-based, so HTS sets a stop at column 3. TBC at column 8 removes that stop, so the tab goes on
// to 16. With every stop cleared, a tab runs to the last column, 19. CBT from 18 returns to 16.
// RIS (ESC c) brings back the stops every 8.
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

// With DECAWM off, text past the right edge keeps overwriting the last column, so "c" replaces
// "9". Under origin mode with region rows 2–3, CUP 1;1 lands on screen row 1, and CUP 5;2 is
// clamped to the region's bottom row. IRM shifts cells right, and cells pushed past column 9 are
// lost.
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

// ESC ( 0 puts DEC line drawing into G0 and ESC ( B restores ASCII, and only characters from '`'
// to '~' are remapped. ESC ) 0 loads G1, which applies only between SO (0x0E) and SI (0x0F).
// DECSC/DECRC save and restore the active set. In "the whole set", 25 glyphs wrap across the
// 10-column rows and leave the cursor at row 2, column 5. ESC # 8 fills the screen with E and
// homes the cursor.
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
