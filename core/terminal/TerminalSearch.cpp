// Line search with ICU. Both the needle and each line are lower-cased (unless case-sensitive) and
// brought to NFD, so precomposed and decomposed forms compare equal; each grapheme cluster of the
// original line is normalised on its own so that positions map back to cluster columns.
#include "core/terminal/TerminalSearch.h"

#include <algorithm>
#include <unicode/brkiter.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace vornterm {

namespace {

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Code point index -> cell column for the stored cells of a row, then one entry for the end.
std::vector<int> cellColumns(const TerminalRowView& row) {
    std::vector<int> columns;
    columns.reserve(std::size_t(row.storedCount()) + 1);
    for (int c = 0; c < row.storedCount(); ++c) {
        const char32_t value = row.packed(c).scalar();
        if (value == kWideContinuation) {
            continue;
        }
        const std::size_t scalars =
            isClusterId(value) ? std::max<std::size_t>(TerminalClusters::scalars(value).size(), 1)
                               : 1;
        columns.insert(columns.end(), scalars, c);
    }
    columns.push_back(row.storedCount());
    return columns;
}

} // namespace

struct TerminalSearch::Impl {
    bool caseSensitive = false;
    bool valid = false;
    // The query lower-cased byte by byte when it is ASCII: lines that are ASCII too need no
    // Unicode work at all. Empty when the query is not ASCII.
    std::string asciiNeedle;
    std::string asciiLine; // reused buffer for a lower-cased line
    icu::UnicodeString needle;
    const icu::Normalizer2* nfd = nullptr;
    std::unique_ptr<icu::BreakIterator> clusters;

    // Default (root locale) lower-casing, with the edits that map positions back.
    icu::UnicodeString lower(const icu::UnicodeString& text, icu::Edits* edits) const {
        icu::UnicodeString out;
        UErrorCode status = U_ZERO_ERROR;
        int32_t capacity = text.length() + 16;
        for (int attempt = 0; attempt < 2; ++attempt) {
            status = U_ZERO_ERROR;
            if (edits) {
                edits->reset();
            }
            char16_t* buffer = out.getBuffer(capacity);
            const int32_t length = icu::CaseMap::toLower("", 0, text.getBuffer(), text.length(),
                                                         buffer, capacity, edits, status);
            out.releaseBuffer(U_SUCCESS(status) ? length : 0);
            if (status != U_BUFFER_OVERFLOW_ERROR) {
                break;
            }
            capacity = length + 1;
        }
        return U_SUCCESS(status) ? out : text;
    }
};

TerminalSearch::TerminalSearch(std::string_view query, bool caseSensitive)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->caseSensitive = caseSensitive;
    UErrorCode status = U_ZERO_ERROR;
    m_impl->nfd = icu::Normalizer2::getNFDInstance(status);
    m_impl->clusters.reset(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || query.empty()) {
        return;
    }
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(query.data(), int32_t(query.size())));
    if (!caseSensitive) {
        text = m_impl->lower(text, nullptr);
    }
    m_impl->needle = m_impl->nfd->normalize(text, status);
    m_impl->valid = U_SUCCESS(status) && !m_impl->needle.isEmpty();
    if (isAscii(query)) {
        m_impl->asciiNeedle = query;
        if (!caseSensitive) {
            for (char& c : m_impl->asciiNeedle) {
                c = asciiLower(c);
            }
        }
    }
}

TerminalSearch::~TerminalSearch() = default;

void TerminalSearch::searchLine(int lineIndex, const std::string& text,
                                std::vector<TerminalSearchMatch>& matches,
                                const TerminalRowView* row, std::size_t limit) {
    Impl& impl = *m_impl;
    if (!impl.valid || text.empty() || matches.size() >= limit) {
        return;
    }
    TerminalLineText shared;
    const auto add = [&](int start, int length) {
        if (shared.empty()) {
            shared = TerminalLineText(text);
        }
        matches.push_back(TerminalSearchMatch{lineIndex, start, length, shared});
        return matches.size() < limit;
    };

    if (!impl.asciiNeedle.empty() && isAscii(text)) {
        // An ASCII line has one cell per byte: byte offsets are the columns.
        std::string_view haystack = text;
        if (!impl.caseSensitive) {
            impl.asciiLine.resize(text.size());
            std::transform(text.begin(), text.end(), impl.asciiLine.begin(), asciiLower);
            haystack = impl.asciiLine;
        }
        const std::string_view needle = impl.asciiNeedle;
        for (std::size_t at = haystack.find(needle); at != std::string_view::npos;
             at = haystack.find(needle, at + needle.size())) {
            if (!add(int(at), int(needle.size()))) {
                return;
            }
        }
        return;
    }

    const icu::UnicodeString original =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));

    icu::Edits edits;
    const icu::UnicodeString lowered = impl.caseSensitive ? original : impl.lower(original, &edits);
    const bool mapped = !impl.caseSensitive && edits.hasChanges();
    icu::Edits::Iterator editIterator = edits.getFineIterator();

    {
        // Most lines hold no match: rule them out before finding the clusters.
        UErrorCode quick = U_ZERO_ERROR;
        const bool normalized = impl.nfd->isNormalized(lowered, quick) && U_SUCCESS(quick);
        const int32_t found = normalized ? lowered.indexOf(impl.needle)
                                         : impl.nfd->normalize(lowered, quick).indexOf(impl.needle);
        if (U_SUCCESS(quick) && found < 0) {
            return;
        }
    }

    // Cluster boundaries of the original text, as offsets into the lowered text.
    std::vector<int32_t> originalBoundaries;
    std::vector<int32_t> boundaries;
    impl.clusters->setText(original);
    UErrorCode status = U_ZERO_ERROR;
    for (int32_t b = impl.clusters->first(); b != icu::BreakIterator::DONE;
         b = impl.clusters->next()) {
        originalBoundaries.push_back(b);
        int32_t at = b;
        if (mapped) {
            at = b >= original.length() ? lowered.length()
                                        : editIterator.destinationIndexFromSourceIndex(b, status);
        }
        boundaries.push_back(at);
    }
    if (U_FAILURE(status) || boundaries.size() < 2) {
        return;
    }

    // The normalised haystack, and where each cluster starts in it.
    icu::UnicodeString haystack;
    std::vector<int32_t> starts;
    starts.reserve(boundaries.size());
    if (impl.nfd->isNormalized(lowered, status) && U_SUCCESS(status)) {
        haystack = lowered;
        starts = boundaries;
    } else {
        status = U_ZERO_ERROR;
        for (std::size_t k = 0; k + 1 < boundaries.size(); ++k) {
            starts.push_back(haystack.length());
            const icu::UnicodeString cluster(lowered, boundaries[k],
                                             boundaries[k + 1] - boundaries[k]);
            haystack.append(impl.nfd->normalize(cluster, status));
        }
        starts.push_back(haystack.length());
        if (U_FAILURE(status)) {
            return;
        }
    }

    const auto clusterAt = [&starts](int32_t offset) -> int {
        const auto it = std::lower_bound(starts.begin(), starts.end(), offset);
        return (it != starts.end() && *it == offset) ? int(it - starts.begin()) : -1;
    };

    std::vector<int> columns;
    int32_t position = 0;
    const int32_t length = haystack.length();
    while (position < length) {
        const int32_t found = haystack.indexOf(impl.needle, position);
        if (found < 0) {
            break;
        }
        const int32_t end = found + impl.needle.length();
        const int first = clusterAt(found);
        const int last = clusterAt(end);
        if (first < 0 || last < 0) {
            // Part of a cluster only (an "e" inside "é"): not a match of whole characters.
            position = found + 1;
            continue;
        }
        int start = first;
        int cells = last - first;
        if (row != nullptr && !row->isNarrow()) {
            // Cells, not clusters: a wide character takes two, a mark none of its own.
            if (columns.empty()) {
                columns = cellColumns(*row);
            }
            const auto column = [&](int cluster) {
                const std::size_t point =
                    std::size_t(original.countChar32(0, originalBoundaries[std::size_t(cluster)]));
                return columns[std::min(point, columns.size() - 1)];
            };
            start = column(first);
            cells = column(last) - start;
        }
        if (!add(start, cells)) {
            return;
        }
        position = end;
    }
}

} // namespace vornterm
