// Wide and zero-width characters: widths as the C library counts them, continuation cells,
// halves never left alone, clusters of marks, and text and search over them.
#include "TerminalTestSupport.h"
#include "core/terminal/TerminalCharWidth.h"

#include <clocale>
#include <cwchar>

namespace vornterm {
namespace {

using test::runScreenCase;
using test::ScreenCase;

// Programs lay out their screens with wcwidth: every code point must count the same here.
TEST(TerminalWideCharacters, widthAgreesWithTheSystemForEveryCodePoint) {
    // setlocale may overwrite the string it returns on a later call, so the current name is copied
    // before the locale is changed.
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = previous ? previous : "C";
    // wcwidth answers according to LC_CTYPE, so a UTF-8 locale is required. Without one the
    // comparison would mean nothing, and the test stops.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    int mismatches = 0;
    // Every code point is visited, surrogates included. The loop gives up after 10 mismatches so
    // the output stays short.
    for (char32_t c = 0; c <= 0x10FFFF && mismatches < 10; ++c) {
        const int system = ::wcwidth(wchar_t(c));
        if (systemCharWidth(c) != system) {
            ADD_FAILURE() << std::hex << "U+" << std::uint32_t(c) << ": " << systemCharWidth(c)
                          << " here, " << system << " from wcwidth";
            ++mismatches;
        }
        const int cells = terminalCharWidth(c);
        if (c != 0) { // NUL is never printed
            // wcwidth returns -1 for code points it will not print. The terminal still gives such
            // a character one cell, while widths of 0, 1 and 2 are kept as they are.
            EXPECT_EQ(cells, system < 0 ? 1 : system) << std::hex << std::uint32_t(c);
        }
        if (c >= 0x20) {
            // printableCharWidth is compared only from U+0020 upward, leaving the C0 controls out.
            EXPECT_EQ(printableCharWidth(c), cells) << std::hex << std::uint32_t(c);
        }
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

const std::string kZhong = "\xE4\xB8\xAD"; // 中, two columns
const std::string kWen = "\xE6\x96\x87";   // 文
const std::string kSmile = "\xF0\x9F\x98\x80";
const std::string kAcute = "\xCC\x81"; // combining acute accent

TEST(TerminalWideCharacters, wideCharactersTakeTwoCellsAndNeverSplit) {
    // For the second case, traced on 20 columns: "echo " ends at column 5, the four wide
    // characters at 13, and " end" at 17. ESC[8D moves back to 9, just after the first pair, where
    // ESC[@ opens one blank and X fills it, leaving the cursor at 10.
    const ScreenCase cases[] = {
        {"two columns each", kZhong + kWen + "x", {kZhong + kWen + "x", "", ""}, 0, 5},
        {"the issue's edit: six Left, then X",
         "echo " + kZhong + kWen + kZhong + kWen + " end\x1b[8D\x1b[@X",
         {"echo " + kZhong + kWen + "X" + kZhong + kWen + " end", "", ""},
         0,
         10,
         3,
         20},
        {"emoji are wide", kSmile + "!", {kSmile + "!", "", ""}, 0, 3},
        {"no room at the last column: wraps first",
         "012345678" + kZhong,
         {"012345678", kZhong, ""},
         1,
         2},
        {"exact fit defers the wrap", "01234567" + kZhong, {"01234567" + kZhong, "", ""}, 0, 9},
        {"overwriting the left half clears the right", kZhong + "\rx", {"x", "", ""}, 0, 1},
        {"overwriting the right half clears the left", kZhong + "\x1b[2Gx", {" x", "", ""}, 0, 2},
        {"a wide character over two wide halves",
         "a" + kZhong + kWen + "\x1b[3G" + kSmile,
         {"a " + kSmile, "", ""},
         0,
         4},
        {"erasing a half erases both",
         kZhong + kWen + "\x1b[2G\x1b[X",
         {"  " + kWen, "", ""},
         0,
         1},
        {"erase to end from a right half", "a" + kZhong + "\x1b[3G\x1b[K", {"a", "", ""}, 0, 2},
        {"delete at a right half", kZhong + "bc\x1b[2G\x1b[P", {" bc", "", ""}, 0, 1},
        {"delete leaving a right half", "a" + kZhong + "b\x1b[2G\x1b[P", {"a b", "", ""}, 0, 1},
        {"insert at a right half", kZhong + "b\x1b[2G\x1b[@", {"   b", "", ""}, 0, 1},
        {"insert pushing a wide character off the edge",
         "01234567" + kZhong + "\r\x1b[@",
         {" 01234567", "", ""},
         0,
         0},
        {"insert mode before a wide character",
         kZhong + "\r\x1b[4hx",
         {"x" + kZhong, "", ""},
         0,
         1},
        {"REP of a wide character wraps whole",
         "0123456" + kZhong + "\x1b[b",
         {"0123456" + kZhong, kZhong, ""},
         1,
         2},
        {"no autowrap keeps the last wide character whole",
         "\x1b[?7l01234567" + kZhong + kWen,
         {"01234567" + kWen, "", ""},
         0,
         9},
    };
    // runScreenCase feeds each case twice, all at once and then byte by byte, so the final state
    // cannot depend on where a multibyte sequence is split.
    for (const ScreenCase& c : cases) {
        runScreenCase(c);
    }
}

TEST(TerminalWideCharacters, zeroWidthCharactersJoinTheCellBefore) {
    // A mark joins the previous cell without moving the cursor, even at the last column, where the
    // cursor stays on 9. A mark with no cell before it on the line is dropped.
    const ScreenCase cases[] = {
        {"a combining mark", "e" + kAcute + "x", {"e" + kAcute + "x", "", ""}, 0, 2},
        {"two marks",
         "e" + kAcute +
             "\xCC\xA3"
             "x",
         {"e" + kAcute +
              "\xCC\xA3"
              "x",
          "", ""},
         0,
         2},
        {"a mark after a wide character",
         kZhong + kAcute + "x",
         {kZhong + kAcute + "x", "", ""},
         0,
         3},
        {"a mark at the last column", "012345678e" + kAcute, {"012345678e" + kAcute, "", ""}, 0, 9},
        {"a lone mark at the start of a line is dropped", kAcute + "x", {"x", "", ""}, 0, 1},
        {"zero width joiner and variation selector",
         kSmile + "\xE2\x80\x8D" + kSmile + "\xEF\xB8\x8F",
         {kSmile + "\xE2\x80\x8D" + kSmile + "\xEF\xB8\x8F", "", ""},
         0,
         4},
    };
    for (const ScreenCase& c : cases) {
        runScreenCase(c);
    }
}

TEST(TerminalWideCharacters, cellsTellWidthAndCluster) {
    ANSITerminalEmulator emulator(3, 10, 100);
    emulator.feed("a" + kZhong + "e" + kAcute);
    const TerminalSnapshot snapshot = emulator.snapshot();
    const TerminalRowView row = snapshot.line(0);
    // 中 takes columns 1 and 2. Column 2 is its continuation cell, with width 0 and an empty
    // cluster. The accent joins 'e' in column 3, and column 4 is blank.
    const int widths[] = {1, 2, 0, 1, 1};
    const std::string clusters[] = {"a", kZhong, "", "e" + kAcute, " "};
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(row.cellWidth(c), widths[c]);
        EXPECT_EQ(row.cluster(c), clusters[c]);
        EXPECT_EQ(row.cell(c).width, widths[c]);
        EXPECT_EQ(row.cell(c).character, clusters[c]);
        EXPECT_EQ(row.isContinuation(c), widths[c] == 0);
    }
    EXPECT_EQ(row.scalar(3), U'e');
    // Reading the scalar of a continuation cell gives a space.
    EXPECT_EQ(row.scalar(2), U' ');
}

// 10 000 marks on one character cost no more than a few: the cluster is capped.
TEST(TerminalWideCharacters, endlessMarksStayBounded) {
    ANSITerminalEmulator emulator(3, 10, 100);
    std::string marks = "e";
    for (int i = 0; i < 10000; ++i) {
        marks += kAcute;
    }
    emulator.feed(marks + "x");
    const std::string cluster = emulator.gridRow(0).cluster(0);
    // The cluster keeps 'e' (1 byte) plus kMaxScalars - 1 accents of 2 bytes each. None of the
    // other accents reach the cell, and the cursor still advances only past 'e' and 'x'.
    EXPECT_EQ(cluster.size(), 1 + (TerminalClusters::kMaxScalars - 1) * kAcute.size());
    EXPECT_EQ(emulator.lineText(0), cluster + "x");
    EXPECT_EQ(emulator.cursorCol(), 2);
}

// Wide lines keep their cells in the scrollback and after a narrowing resize; search reports
// cell columns.
TEST(TerminalWideCharacters, scrollbackResizeAndSearchKeepCells) {
    ANSITerminalEmulator emulator(2, 10, 100);
    // Row 0 holds x at 0, 中 at 1 and 2, 文 at 3 and 4, e with its accent at 5, and 中 at 6 and 7. On
    // a 2-row screen, the two line feeds push that row into the scrollback.
    emulator.feed("x" + kZhong + kWen + "e" + kAcute + kZhong + "\r\n\r\n");
    ASSERT_EQ(emulator.scrollbackSize(), 1);
    const TerminalRowView stored = emulator.scrollbackRow(0);
    EXPECT_EQ(stored.text(), "x" + kZhong + kWen + "e" + kAcute + kZhong);
    EXPECT_EQ(stored.cellWidth(3), 2);
    EXPECT_TRUE(stored.isContinuation(4));

    // The query's precomposed É matches the stored 'e' followed by a combining accent, so this
    // search ignores both case and the choice of composed or decomposed form. The length 3 is
    // counted in cells: two for 文 and one for the 'e'.
    const auto matches = emulator.search(kWen + "\xC3\x89", false);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].columnStart, 3);
    EXPECT_EQ(matches[0].length, 3);
    const auto after = emulator.search(kZhong, true);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].columnStart, 6);
    EXPECT_EQ(after[1].length, 2);
    // Both matches lie on the same stored line, so their lineText values share storage rather than
    // each holding its own text.
    EXPECT_TRUE(after[0].lineText.sharesWith(after[1].lineText));

    // Cutting a wide character in half at the new edge blanks its left half.
    ANSITerminalEmulator narrowed(2, 12, 0);
    // On 12 columns, 中 sits at columns 9 and 10. Narrowing to 10 columns keeps only its left half,
    // which is blanked, and the trailing blank is then trimmed from the line text.
    narrowed.feed("012345678" + kZhong);
    narrowed.resize(2, 10);
    EXPECT_EQ(narrowed.lineText(0), "012345678");
    EXPECT_TRUE(narrowed.checkInvariants());
}

TEST(TerminalWideCharacters, searchStopsAtTheCapAndSaysSo) {
    ANSITerminalEmulator emulator(2, 100, 1000);
    // Each feed fills a 100-column row exactly, so the 200 rows hold 20,000 matches, far more than
    // kMaxSearchMatches.
    const std::string line(100, 'a');
    for (int i = 0; i < 200; ++i) {
        emulator.feed(line);
    }
    bool more = false;
    const auto matches = emulator.search("a", false, &more);
    EXPECT_EQ(matches.size(), ANSITerminalEmulator::kMaxSearchMatches);
    EXPECT_TRUE(more);
    // Matches 0 through 99 all come from the first line searched, so they share its text.
    EXPECT_TRUE(matches.front().lineText.sharesWith(matches[99].lineText));
    // more is set to false on a search that is not cut short, even though an earlier call had left
    // it true.
    emulator.search("zzz", false, &more);
    EXPECT_FALSE(more);
}

} // namespace
} // namespace vornterm
