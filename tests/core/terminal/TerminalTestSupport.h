// Shared helpers of the screen model tests: screen cases, feeding byte by byte, state dumps.
#pragma once

#include "core/terminal/ANSITerminalEmulator.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vornterm::test {

// Bytes in; screen text (row texts, trailing spaces removed) and cursor out.
struct ScreenCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> screen;
    int cursorRow;
    int cursorCol;
    int rows = 3;
    int cols = 10;
};

inline std::vector<std::string> screenLines(const ANSITerminalEmulator& emulator) {
    std::vector<std::string> lines;
    for (int r = 0; r < emulator.rows(); ++r) {
        lines.push_back(emulator.lineText(r));
    }
    return lines;
}

inline void feedBytewise(ANSITerminalEmulator& emulator, const std::string& bytes) {
    for (char c : bytes) {
        emulator.feed(std::string_view(&c, 1));
    }
}

// Every observable part of a snapshot except the revision, cell by cell.
inline std::string describe(const TerminalSnapshot& s) {
    std::string out =
        std::to_string(s.rows()) + "x" + std::to_string(s.cols()) + " cursor " +
        std::to_string(s.cursorRow()) + "," + std::to_string(s.cursorCol()) +
        (s.cursorVisible() ? " visible" : " hidden") + (s.isAlternateScreen() ? " alt" : "") +
        (s.applicationCursorKeys() ? " appkeys" : "") + (s.bracketedPasteMode() ? " paste" : "") +
        " title=" + s.windowTitle() + " scrollback=" + std::to_string(s.scrollback().size()) + "\n";
    for (int i = 0; i < s.totalLineCount(); ++i) {
        const TerminalRowView row = s.line(i);
        out += std::to_string(row.size()) + "|";
        for (int c = 0; c < row.size(); ++c) {
            out += row.cell(c).character;
            const TerminalCellAttributes& a = row.attributes(c);
            if (a != TerminalCellAttributes::defaultAttributes()) {
                out += "{" + std::to_string(a.hashValue()) + "}";
            }
        }
        out += "\n";
    }
    return out;
}

// Runs the case fed as one block, then again one byte at a time: both must give the same state.
inline void runScreenCase(const ScreenCase& c) {
    SCOPED_TRACE(c.name);
    ANSITerminalEmulator whole(c.rows, c.cols, 100);
    whole.feed(c.bytes);
    EXPECT_EQ(screenLines(whole), c.screen);
    EXPECT_EQ(whole.cursorRow(), c.cursorRow);
    EXPECT_EQ(whole.cursorCol(), c.cursorCol);
    std::string why;
    EXPECT_TRUE(whole.checkInvariants(&why)) << why;

    ANSITerminalEmulator bytewise(c.rows, c.cols, 100);
    feedBytewise(bytewise, c.bytes);
    EXPECT_EQ(describe(bytewise.snapshot()), describe(whole.snapshot())) << "fed byte by byte";
    EXPECT_EQ(bytewise.currentAttributes(), whole.currentAttributes()) << "fed byte by byte";
    EXPECT_EQ(bytewise.bellCount(), whole.bellCount()) << "fed byte by byte";
}

} // namespace vornterm::test
