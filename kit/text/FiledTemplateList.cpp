// The templates filed under one prefix or suffix key, heaviest first, with an index that
// narrows a look-up to the templates whose rarest trigram occurs in the text.
#include "kit/text/FiledTemplateList.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <unordered_map>

namespace vornkit {

namespace {

// Short lists are cheaper to walk than to index.
constexpr std::size_t kIndexThreshold = 8;

// Packs three consecutive bytes into the low 24 bits, with the first byte highest; the caller must
// keep at + 2 inside the text.
std::uint32_t trigramAt(std::string_view text, std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(text[at])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(text[at + 1])} << 8) |
           std::uint32_t{static_cast<unsigned char>(text[at + 2])};
}

// Multiplicative hashing; the table index is taken from the product's high bits.
std::uint32_t slotHash(std::uint32_t trigram, unsigned shift) {
    // The product wraps modulo 2^32 and the shift keeps only its top bits; with 32 slots (shift
    // 27) the result lies in 0..31.
    return (trigram * 2654435761u) >> shift;
}

// Collects each distinct trigram of the template's literals in sorted order; literals shorter than
// 3 bytes contribute none.
std::vector<std::uint32_t> trigramsOfLiterals(const CompiledTemplate& compiled) {
    std::vector<std::uint32_t> trigrams;
    for (const std::string& literal : compiled.sourceLiterals()) {
        for (std::size_t i = 0; i + 3 <= literal.size(); ++i) {
            trigrams.push_back(trigramAt(literal, i));
        }
    }
    std::sort(trigrams.begin(), trigrams.end());
    trigrams.erase(std::unique(trigrams.begin(), trigrams.end()), trigrams.end());
    return trigrams;
}

} // namespace

void FiledTemplateList::finish() {
    std::stable_sort(m_templates.begin(), m_templates.end(),
                     [](const CompiledTemplate& a, const CompiledTemplate& b) {
                         // Templates of equal weight keep the order in which they were added.
                         return a.literalWeight() > b.literalWeight();
                     });
    // With 8 templates or fewer, no index is built and m_slots stays empty, so find is reached
    // only on the indexed path.
    m_indexed = m_templates.size() > kIndexThreshold;
    if (!m_indexed) {
        return;
    }
    // Every literal of a fitting template occurs in the text, so each of its trigrams does;
    // anchoring a template on its least shared trigram keeps the candidate lists short.
    std::vector<std::vector<std::uint32_t>> trigrams;
    // Counts how many templates contain each trigram; each template counts once, because its
    // trigram list is deduplicated.
    std::unordered_map<std::uint32_t, std::uint32_t> sharedBy;
    for (const CompiledTemplate& compiled : m_templates) {
        trigrams.push_back(trigramsOfLiterals(compiled));
        for (const std::uint32_t trigram : trigrams.back()) {
            ++sharedBy[trigram];
        }
    }
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> byAnchor;
    for (std::uint32_t position = 0; position < trigrams.size(); ++position) {
        const auto& own = trigrams[position];
        if (own.empty()) {
            // A template without trigrams cannot be anchored, so it is kept as a candidate for
            // every text.
            m_unanchored.push_back(position);
            continue;
        }
        // Ties go to the smallest trigram value, because the list is sorted and min_element keeps
        // the first minimum.
        const auto anchor = std::min_element(
            own.begin(), own.end(), [&](auto a, auto b) { return sharedBy[a] < sharedBy[b]; });
        byAnchor[*anchor].push_back(position);
    }
    // The table holds at least twice the anchor count and at least 16 slots, rounded up to a power
    // of two; 10 anchors give 32 slots. At least half the slots stay empty, so every probe
    // sequence ends.
    m_slots.assign(std::bit_ceil(std::max<std::size_t>(byAnchor.size() * 2, 16)), Slot{});
    // A table of 2^k slots gives a shift of 32 - k, so slotHash yields exactly k bits; 32 slots
    // give a shift of 27.
    m_slotShift = 32 - static_cast<unsigned>(std::countr_zero(m_slots.size()));
    const std::size_t mask = m_slots.size() - 1;
    for (const auto& [anchor, positions] : byAnchor) {
        std::size_t at = slotHash(anchor, m_slotShift);
        // Linear probing that wraps with the mask; find walks the same sequence.
        while (m_slots[at].key != 0) {
            at = (at + 1) & mask;
        }
        // Keys are stored as trigram + 1, so trigram 0 is not read as an empty slot; a 24-bit
        // trigram cannot overflow. Each anchor's positions form one contiguous run in
        // m_anchoredPositions, described by first and count.
        m_slots[at] = {anchor + 1, static_cast<std::uint32_t>(m_anchoredPositions.size()),
                       static_cast<std::uint32_t>(positions.size())};
        m_anchoredPositions.insert(m_anchoredPositions.end(), positions.begin(), positions.end());
    }
}

const FiledTemplateList::Slot* FiledTemplateList::find(std::uint32_t trigram) const {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = slotHash(trigram, m_slotShift);; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        // Reaching an empty slot before the key means no template is anchored on this trigram.
        if (slot.key == 0) {
            return nullptr;
        }
        if (slot.key == trigram + 1) {
            return &slot;
        }
    }
}

std::optional<std::string> FiledTemplateList::applyFirst(std::string_view text,
                                                         std::size_t textCharacters) const {
    if (!m_indexed) {
        // An unindexed list is walked in order, heaviest first.
        for (const CompiledTemplate& compiled : m_templates) {
            if (auto result = compiled.apply(text, textCharacters)) {
                return result;
            }
        }
        return std::nullopt;
    }
    // Candidates gather on the stack; only an unusually long list spills to the heap.
    std::array<std::uint32_t, 64> inlineCandidates;
    std::vector<std::uint32_t> heapCandidates;
    std::size_t count = 0;
    auto add = [&](std::span<const std::uint32_t> positions) {
        for (const std::uint32_t position : positions) {
            if (count < inlineCandidates.size()) {
                inlineCandidates[count] = position;
            } else {
                // On the first spill, the 64 inline entries are copied to the heap before
                // appending, so the heap vector then holds every candidate.
                if (heapCandidates.empty()) {
                    heapCandidates.assign(inlineCandidates.begin(), inlineCandidates.end());
                }
                heapCandidates.push_back(position);
            }
            ++count;
        }
    };
    add(m_unanchored);
    // A trigram repeated in the text adds the same positions again; the sort and unique below
    // remove these duplicates.
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
        if (const Slot* slot = find(trigramAt(text, i))) {
            add(std::span<const std::uint32_t>(m_anchoredPositions)
                    .subspan(slot->first, slot->count));
        }
    }
    const std::span<std::uint32_t> candidates =
        count <= inlineCandidates.size() ? std::span<std::uint32_t>(inlineCandidates.data(), count)
                                         : std::span<std::uint32_t>(heapCandidates);
    // List order is the order of preference.
    std::sort(candidates.begin(), candidates.end());
    // Positions are indices into the heaviest-first list, so the sorted order reproduces list
    // order, and the first fit found equals what a full walk would return.
    const auto end = std::unique(candidates.begin(), candidates.end());
    for (auto position = candidates.begin(); position != end; ++position) {
        if (auto result = m_templates[*position].apply(text, textCharacters)) {
            return result;
        }
    }
    return std::nullopt;
}

} // namespace vornkit
