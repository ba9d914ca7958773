// Finds a query in line texts: default lower-casing unless case-sensitive, canonically equivalent
// forms match, columns and lengths counted in grapheme clusters of the original text.
#pragma once

#include "core/terminal/TerminalRowView.h"
#include "core/terminal/TerminalSearchMatch.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vornterm {

class TerminalSearch {
public:
    TerminalSearch(std::string_view query, bool caseSensitive);
    ~TerminalSearch();
    TerminalSearch(const TerminalSearch&) = delete;
    TerminalSearch& operator=(const TerminalSearch&) = delete;

    // Appends the non-overlapping occurrences in `text`, left to right, while `matches` holds
    // fewer than `limit`. Empty text and an empty query give none. Given the row the text was
    // read from, columns and lengths count its cells (a wide character two, a character with its
    // marks one); without it, grapheme clusters of the text. All matches of a line share its text.
    void searchLine(int lineIndex, const std::string& text,
                    std::vector<TerminalSearchMatch>& matches, const TerminalRowView* row = nullptr,
                    std::size_t limit = std::size_t(-1));

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace vornterm
