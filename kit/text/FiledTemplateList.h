// The templates filed under one prefix or suffix key, heaviest first, with an index that
// narrows a look-up to the templates whose rarest trigram occurs in the text.
#pragma once

#include "kit/text/CompiledTemplate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornkit {

class FiledTemplateList {
public:
    void add(CompiledTemplate compiled) { m_templates.push_back(std::move(compiled)); }
    // Sorts heaviest first (stable) and builds the index; call once after the last add.
    void finish();

    // The result of the first template, in list order, that fits the text.
    std::optional<std::string> applyFirst(std::string_view text, std::size_t textCharacters) const;

    const std::vector<CompiledTemplate>& templates() const { return m_templates; }
    std::size_t size() const { return m_templates.size(); }
    const CompiledTemplate& front() const { return m_templates.front(); }

private:
    struct Slot {
        std::uint32_t key = 0; // trigram + 1; 0 marks an empty slot
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    const Slot* find(std::uint32_t trigram) const;

    std::vector<CompiledTemplate> m_templates;
    // Open-addressed table from a trigram to the positions of the templates anchored on it.
    std::vector<Slot> m_slots;
    unsigned m_slotShift = 32;
    std::vector<std::uint32_t> m_anchoredPositions;
    // Templates without any 3-byte literal run: always candidates.
    std::vector<std::uint32_t> m_unanchored;
    bool m_indexed = false;
};

} // namespace vornkit
