// Finds a query in line texts: default lower-casing unless case-sensitive, canonically equivalent
// forms match, columns and lengths counted in grapheme clusters of the original text.
#pragma once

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

    // Appends the non-overlapping occurrences in `text`, left to right. Empty text and an empty
    // query give none.
    void searchLine(int lineIndex, const std::string& text,
                    std::vector<TerminalSearchMatch>& matches);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace vornterm
