// Packed rows: palette slots, compaction, and the attribute limit of very wide rows.
#include "core/terminal/TerminalRow.h"

#include "TerminalTestSupport.h"
#include "core/terminal/TerminalCellPacking.h"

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

// Every packer against the plain reading, at every length around the vector steps, with a cell
// that does not fit a byte at the edges of those steps.
TEST(TerminalCellPacking, packersAgreeWithTheCellsAtEveryLengthAndPosition) {
    struct Packer {
        const char* name;
        bool (*pack)(const PackedCell*, std::size_t, std::uint8_t*);
        std::size_t maxCount;
        std::size_t writes; // bytes written whatever the count (0: exactly the count)
    };
    std::vector<Packer> packers = {{"portable", &detail::packNarrowPortable, 130, 0}};
    if (detail::hasAvx512Packing()) {
        packers.push_back({"avx512", &detail::packNarrowAvx512, 130, 0});
    }
#if defined(__SSE2__)
    packers.push_back(
        {"short", &detail::packNarrowShort, detail::kShortPackCells, detail::kShortPackCells});
#endif
    const PackedCell misfits[] = {PackedCell::make(U'\u0100', 0), PackedCell::make(U'a', 1),
                                  PackedCell::make(U'a', PackedCell::kMaxSlot)};
    for (const Packer& packer : packers) {
        if (packer.writes == 0) {
            // A row never written has no cells at all.
            std::uint8_t unused = 0xEE;
            EXPECT_TRUE(packer.pack(nullptr, 0, &unused)) << packer.name;
            EXPECT_EQ(unused, 0xEE) << packer.name;
        }
        for (std::size_t count = 0; count <= packer.maxCount; ++count) {
            for (int misfitAt = -1; misfitAt < int(count); ++misfitAt) {
                for (const PackedCell misfit : misfits) {
                    std::vector<PackedCell> cells(count + 16, misfit); // misfits past the end too
                    for (std::size_t i = 0; i < count; ++i) {
                        cells[i] = PackedCell::make(char32_t(0xA0 + (i * 7) % 0x60), 0);
                    }
                    if (misfitAt >= 0) {
                        cells[std::size_t(misfitAt)] = misfit;
                    }
                    std::vector<std::uint8_t> bytes(count + 16, 0xEE);
                    const bool narrow = packer.pack(cells.data(), count, bytes.data());
                    SCOPED_TRACE(std::string(packer.name) + " count " + std::to_string(count) +
                                 " at " + std::to_string(misfitAt) + " bits " +
                                 std::to_string(misfit.bits));
                    ASSERT_EQ(narrow, misfitAt < 0);
                    for (std::size_t i = std::max(count, packer.writes); i < bytes.size(); ++i) {
                        ASSERT_EQ(bytes[i], 0xEE) << "wrote past the cells at " << i;
                    }
                    for (std::size_t i = 0; narrow && i < count; ++i) {
                        ASSERT_EQ(bytes[i], cells[i].bits) << i;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace vornterm
