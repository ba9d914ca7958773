// Packed rows: palette slots, compaction, and the attribute limit of very wide rows.
#include "core/terminal/TerminalRow.h"

#include "TerminalTestSupport.h"

namespace vornterm {
namespace {

TerminalCellAttributes colour(int i) {
    TerminalCellAttributes a;
    a.fg = TerminalColor::rgb(std::uint8_t(i), std::uint8_t(i >> 8), 1);
    return a;
}

TEST(TerminalRow, defaultRenditionNeedsNoPalette) {
    ANSITerminalEmulator emulator(3, 100, 10);
    emulator.feed(std::string(300, 'x'));
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(emulator.gridRow(r).paletteSize(), 0);
    }
}

TEST(TerminalRow, compactionKeepsEveryCellsRendition) {
    TerminalRow row(10);
    // Far more renditions than cells: stale slots must be reclaimed, live ones kept.
    for (int i = 0; i < 5000; ++i) {
        const int col = i % 10;
        row.set(col, PackedCell::make(U'a' + char32_t(col), row.slotFor(colour(i))));
    }
    EXPECT_LE(row.paletteSize(), 64);
    for (int col = 0; col < 10; ++col) {
        EXPECT_EQ(row.attributes(col), colour(4990 + col)) << col;
        EXPECT_EQ(row.scalar(col), U'a' + char32_t(col));
    }
}

TEST(TerminalRow, rowsWiderThanTheSlotSpaceFallBackToDefaultRendition) {
    TerminalRow row(3000);
    for (int col = 0; col < 3000; ++col) {
        row.set(col, PackedCell::make(U'x', row.slotFor(colour(col + 1))));
    }
    EXPECT_EQ(row.attributes(0), colour(1));
    EXPECT_EQ(row.attributes(2046), colour(2047));
    EXPECT_EQ(row.attributes(2047), TerminalCellAttributes()); // beyond the 2047 slots
}

TEST(TerminalRow, emulatorKeepsRenditionsThroughManyColourChanges) {
    ANSITerminalEmulator emulator(2, 20, 0);
    std::string bytes;
    for (int i = 0; i < 3000; ++i) {
        bytes += "\x1b[38;2;" + std::to_string(i % 256) + ";" + std::to_string(i / 256) + ";1m" +
                 std::string(1, char('a' + i % 26)) + "\r";
    }
    bytes += "\x1b[38;5;7mz";
    emulator.feed(bytes);
    const TerminalRow& row = emulator.gridRow(0);
    EXPECT_EQ(row.scalar(0), U'z');
    EXPECT_EQ(row.attributes(0).fg, TerminalColor::ansi256(7));
    EXPECT_LE(row.paletteSize(), 64);
}

} // namespace
} // namespace vornterm
