// Reading a row's cells: renditions, text, emptiness.
#include "core/terminal/TerminalRowView.h"

namespace vornterm {
namespace {

// Returned for slot 0 and for any slot past the palette; being a static object, the reference
// stays valid for the program's lifetime.
constexpr TerminalCellAttributes kDefaultAttributes{};

} // namespace

const TerminalCellAttributes& TerminalRowView::attributesForSlot(std::uint32_t slot) const {
    // Slot s names palette[s - 1], so with a palette of 3, slots 1 to 3 resolve and slot 4 falls
    // back to the default.
    if (slot == 0 || slot > std::uint32_t(m_paletteSize)) {
        return kDefaultAttributes;
    }
    return m_palette[slot - 1];
}

TerminalCell TerminalRowView::cell(int col) const {
    TerminalCell result(cluster(col), attributes(col));
    // 2 for the left half of a wide character, 0 for its continuation.
    result.width = std::uint8_t(cellWidth(col));
    return result;
}

std::string TerminalRowView::text() const {
    // Cells past m_stored are blanks, so trimming starts at the stored end.
    int end = m_stored;
    while (end > 0 && packed(end - 1).scalar() == U' ') {
        --end;
    }
    std::string out;
    out.reserve(std::size_t(end));
    for (int i = 0; i < end; ++i) {
        const char32_t c = packed(i).scalar();
        // Other values, including those above U+10FFFF, are left to appendUtf8.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            TerminalClusters::appendUtf8(out, c);
        }
    }
    return out;
}

bool TerminalRowView::isEmptyForResize() const {
    // Cells past the stored prefix are blanks, so only the prefix needs looking at.
    for (int i = 0; i < m_stored; ++i) {
        const PackedCell cell = packed(i);
        if (cell.scalar() != U' ') {
            return false;
        }
        // A space with another slot still counts as empty unless its background differs, so bold
        // spaces are empty.
        if (cell.slot() != 0 &&
            attributesForSlot(cell.slot()).bg != TerminalColor::defaultBackground()) {
            return false;
        }
    }
    return true;
}

} // namespace vornterm
