// Packed rows: palette slots, compaction, and the attribute limit of very wide rows.
#include "core/terminal/TerminalRow.h"

#include "TerminalTestSupport.h"
#include "core/terminal/TerminalCellPacking.h"
#include "core/terminal/TerminalScrollback.h"

#include <random>

namespace vornterm {
namespace {

// The low byte of i goes to red and the next byte to green, with blue fixed at 1, so every i from
// 0 to 65535 gives a different colour.
TerminalCellAttributes colour(int i) {
    TerminalCellAttributes a;
    a.fg = TerminalColor::rgb(std::uint8_t(i), std::uint8_t(i >> 8), 1);
    return a;
}

TEST(TerminalRow, defaultRenditionNeedsNoPalette) {
    ANSITerminalEmulator emulator(3, 100, 10);
    // 300 default cells fill the 3 rows of 100 completely. Cells in the default rendition take no
    // palette entry.
    emulator.feed(std::string(300, 'x'));
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(emulator.gridRow(r).paletteSize(), 0);
    }
}

// Cell col last receives i = 4990 + col, since 4999 is the last i and i % 10 picks the column.
// Older colours held by no cell must be reclaimed for the palette to stay at 64 or fewer.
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

// Each column asks for a new colour. Columns 0 to 2046 receive theirs, and from column 2047 on
// slotFor gives the default rendition.
TEST(TerminalRow, rowsWiderThanTheSlotSpaceFallBackToDefaultRendition) {
    TerminalRow row(3000);
    for (int col = 0; col < 3000; ++col) {
        row.set(col, PackedCell::make(U'x', row.slotFor(colour(col + 1))));
    }
    EXPECT_EQ(row.attributes(0), colour(1));
    EXPECT_EQ(row.attributes(2046), colour(2047));
    EXPECT_EQ(row.attributes(2047), TerminalCellAttributes()); // beyond the 2047 slots
}

// Each round prints one letter in its own RGB colour and returns to column 0 with CR, so only the
// last colour is still in use. The final "z" in colour 7 must be all that is left, and the palette
// must have stayed at 64 or fewer.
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

// A row as a plain list of cells, to check the row's one-byte and four-byte forms against.
class ModelRow {
public:
    explicit ModelRow(int width)
        : m_cells(std::size_t(width), kBlankPackedCell) {}
    int size() const { return int(m_cells.size()); }
    PackedCell& at(int col) { return m_cells[std::size_t(col)]; }
    // The range is clamped to the row. An empty or reversed range changes nothing.
    void fill(int from, int to, PackedCell cell) {
        for (int c = std::max(from, 0); c < std::min(to, size()); ++c) {
            at(c) = cell;
        }
    }
    // Cells from col on shift right and those pushed past the end are lost. count is cut to the
    // room left: in a 5-cell row insert(3, 10, x) fills cells 3 and 4 with x. An out-of-range col
    // or a count below 1 does nothing.
    void insert(int col, int count, PackedCell cell) {
        if (col < 0 || col >= size() || count < 1) {
            return;
        }
        count = std::min(count, size() - col);
        m_cells.insert(m_cells.begin() + col, std::size_t(count), cell);
        m_cells.resize(m_cells.size() - std::size_t(count));
    }
    // Cells after the erased ones shift left, and count copies of cell fill the end so the width
    // stays the same. The limits are those of insert.
    void erase(int col, int count, PackedCell cell) {
        if (col < 0 || col >= size() || count < 1) {
            return;
        }
        count = std::min(count, size() - col);
        m_cells.erase(m_cells.begin() + col, m_cells.begin() + col + count);
        m_cells.insert(m_cells.end(), std::size_t(count), cell);
    }
    // Growing adds blank cells; shrinking drops cells from the right.
    void fitTo(int width) { m_cells.resize(std::size_t(width), kBlankPackedCell); }

private:
    std::vector<PackedCell> m_cells;
};

// Returns an empty string when every cell matches. Slot numbers are not compared, only what they
// mean: slot 0 is the default rendition, and any other slot stands for colour(1), the only colour
// the random edits use.
std::string differences(TerminalRowView row, ModelRow& model) {
    if (row.size() != model.size()) {
        return "width " + std::to_string(row.size()) + " vs " + std::to_string(model.size());
    }
    for (int c = 0; c < row.size(); ++c) {
        const PackedCell expected = model.at(c);
        if (row.scalar(c) != expected.scalar() ||
            row.attributes(c) != (expected.slot() == 0 ? TerminalCellAttributes() : colour(1))) {
            return "cell " + std::to_string(c) + ": " + std::to_string(row.packed(c).bits) +
                   " vs " + std::to_string(expected.bits);
        }
    }
    return {};
}

// Random edits, plain and coloured, to rows that start narrow: whichever form a row is in, it
// reads back as the same cells, and so do its copies and its stored scrollback form.
TEST(TerminalRow, narrowAndWideFormsReadBackTheSameCells) {
    std::mt19937 rng(20261213);
    // Rows are stored here to check the scrollback form. nextFrozen is the next free row in it,
    // and the segment is recycled once all kSegmentRows are used.
    auto segment = std::make_unique<TerminalScrollback::Segment>();
    int nextFrozen = 0;
    for (int round = 0; round < 300; ++round) {
        int width = 1 + int(rng() % 140);
        TerminalRow row(width);
        ModelRow model(width);
        // A quarter of the cells get colour(1). A quarter are characters from U+00E9 up, some of
        // which fit a byte and some do not. The rest are plain capitals.
        const auto randomCell = [&] {
            switch (rng() % 4) {
            case 0: // asked for each time, as printing does: palettes are renumbered
                return PackedCell::make(U'a' + char32_t(rng() % 26), row.slotFor(colour(1)));
            case 1:
                return PackedCell::make(U'\u00e9' + char32_t(rng() % 300), 0); // Latin-1 and past
            default:
                return PackedCell::make(U'A' + char32_t(rng() % 26), 0);
            }
        };
        for (int step = 0; step < 40; ++step) {
            // col runs from -1 to width and count from 0 to 19, so edits out of range and with
            // zero counts are tried on both the row and the model.
            const int col = int(rng() % std::uint32_t(width + 2)) - 1;
            const int count = int(rng() % 20);
            const PackedCell cell = rng() % 3 == 0 ? kBlankPackedCell : randomCell();
            switch (rng() % 8) {
            case 0:
            case 1:
                if (col >= 0 && col < width) {
                    row.set(col, cell);
                    model.at(col) = cell;
                }
                break;
            case 2:
                if (col >= 0 && col < width) {
                    // A run of plain text, as printing writes it into a narrow row.
                    const int to = std::min(width, col + count + 1);
                    // A narrow row is written through raw bytes, a wide one through packed cells.
                    // The model is written the same way either way.
                    if (row.isNarrow()) {
                        std::uint8_t* bytes = row.overwriteNarrow(col, to);
                        for (int c = col; c < to; ++c) {
                            bytes[c - col] = std::uint8_t('0' + c % 10);
                        }
                    } else {
                        PackedCell* cells = row.overwrite(col, to);
                        for (int c = col; c < to; ++c) {
                            cells[c - col] = PackedCell::make(U'0' + char32_t(c % 10), 0);
                        }
                    }
                    for (int c = col; c < to; ++c) {
                        model.at(c) = PackedCell::make(U'0' + char32_t(c % 10), 0);
                    }
                }
                break;
            case 3:
                row.fill(col, col + count, cell);
                model.fill(col, col + count, cell);
                break;
            case 4:
                row.insertCells(col, count, cell);
                model.insert(col, count, cell);
                break;
            case 5:
                row.deleteCells(col, count, cell);
                model.erase(col, count, cell);
                break;
            case 6:
                if (rng() % 4 == 0) {
                    width = 1 + int(rng() % 140);
                    row.fitTo(width);
                    model.fitTo(width);
                }
                break;
            default: {
                // The copy must read back the model's cells, whichever form the row is in.
                TerminalRow copy(row);
                ASSERT_EQ(differences(copy, model), "") << "copy, round " << round;
                if (nextFrozen == TerminalScrollback::kSegmentRows) {
                    segment->recycle();
                    nextFrozen = 0;
                }
                segment->store(nextFrozen, row);
                const TerminalRowView stored = segment->row(nextFrozen++);
                ASSERT_EQ(differences(stored, model), "") << "stored, round " << round;
                // Later edits then work on a row rebuilt from its stored form.
                row =
                    TerminalRow(stored); // a line brought back from the scrollback, edited further
                break;
            }
            }
            // Checked after every step, so the first step whose result differs from the model is
            // named.
            ASSERT_EQ(differences(row, model), "") << "round " << round << " step " << step;
        }
    }
}

// Every packer against the plain reading, at every length around the vector steps, with a cell
// that does not fit a byte at the edges of those steps.
TEST(TerminalCellPacking, packersAgreeWithTheCellsAtEveryLengthAndPosition) {
    // pack returns true only when every cell fits a byte, with the bytes written to the output.
    // writes is for packers that write a fixed block.
    struct Packer {
        const char* name;
        bool (*pack)(const PackedCell*, std::size_t, std::uint8_t*);
        std::size_t maxCount;
        std::size_t writes; // bytes written whatever the count (0: exactly the count)
    };
    // The portable packer always runs. The AVX-512 one runs only where hasAvx512Packing reports
    // support, and the short one only when compiled with SSE2; the short one handles at most
    // kShortPackCells cells and always writes that many bytes.
    std::vector<Packer> packers = {{"portable", &detail::packNarrowPortable, 130, 0}};
    if (detail::hasAvx512Packing()) {
        packers.push_back({"avx512", &detail::packNarrowAvx512, 130, 0});
    }
#if defined(__SSE2__)
    packers.push_back(
        {"short", &detail::packNarrowShort, detail::kShortPackCells, detail::kShortPackCells});
#endif
    // One scalar too large for a byte, and two cells whose slot is not 0: any of them makes the
    // row unfit for bytes.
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
                    // The cells past count are misfits, so a packer that read beyond count would
                    // wrongly report a misfit.
                    std::vector<PackedCell> cells(count + 16, misfit); // misfits past the end too
                    for (std::size_t i = 0; i < count; ++i) {
                        // Values run from 0xA0 to 0xFF, all high-bit bytes that still fit a byte.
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
                    // Narrow exactly when no misfit lies within the count; misfitAt of -1 places
                    // none.
                    ASSERT_EQ(narrow, misfitAt < 0);
                    // Bytes from max(count, writes) on must still hold the 0xEE fill.
                    for (std::size_t i = std::max(count, packer.writes); i < bytes.size(); ++i) {
                        ASSERT_EQ(bytes[i], 0xEE) << "wrote past the cells at " << i;
                    }
                    for (std::size_t i = 0; narrow && i < count; ++i) {
                        // A cell that fits is packed as its own bits value, since its slot is 0
                        // and its scalar is below 256.
                        ASSERT_EQ(bytes[i], cells[i].bits) << i;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace vornterm
