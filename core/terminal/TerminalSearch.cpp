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

struct TerminalSearch::Impl {
    bool caseSensitive = false;
    bool valid = false;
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
}

TerminalSearch::~TerminalSearch() = default;

void TerminalSearch::searchLine(int lineIndex, const std::string& text,
                                std::vector<TerminalSearchMatch>& matches) {
    Impl& impl = *m_impl;
    if (!impl.valid || text.empty()) {
        return;
    }
    const icu::UnicodeString original =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));

    icu::Edits edits;
    const icu::UnicodeString lowered = impl.caseSensitive ? original : impl.lower(original, &edits);
    const bool mapped = !impl.caseSensitive && edits.hasChanges();
    icu::Edits::Iterator editIterator = edits.getFineIterator();

    // Cluster boundaries of the original text, as offsets into the lowered text.
    std::vector<int32_t> boundaries;
    impl.clusters->setText(original);
    UErrorCode status = U_ZERO_ERROR;
    for (int32_t b = impl.clusters->first(); b != icu::BreakIterator::DONE;
         b = impl.clusters->next()) {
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
        matches.push_back(TerminalSearchMatch{lineIndex, first, last - first, text});
        position = end;
    }
}

} // namespace vornterm
