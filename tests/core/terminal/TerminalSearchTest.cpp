// Search over scrollback and screen: letter case, canonical equivalence, cluster columns.
#include "core/terminal/TerminalSearch.h"

#include "TerminalTestSupport.h"

namespace vornterm {
namespace {

std::vector<TerminalSearchMatch> searchLine(const std::string& line, const std::string& query,
                                            bool caseSensitive) {
    std::vector<TerminalSearchMatch> matches;
    TerminalSearch(query, caseSensitive).searchLine(7, line, matches);
    return matches;
}

TEST(TerminalSearch, findsNonOverlappingMatchesInClusterColumns) {
    const struct {
        const char* name;
        std::string line;
        std::string query;
        bool caseSensitive;
        // Spans count columns by grapheme cluster, so e followed by a combining acute accent takes
        // one column and cannot be matched in part.
        std::vector<std::pair<int, int>> spans; // column, length
    } cases[] = {
        {"case-insensitive", "ls -ls", "LS", false, {{0, 2}, {4, 2}}},
        {"case-sensitive", "ls -ls", "LS", true, {}},
        {"non-overlapping", "aaaa", "aa", false, {{0, 2}, {2, 2}}},
        {"empty query", "abc", "", false, {}},
        {"precomposed query, decomposed text",
         "caf"
         "e\xCC\x81"
         "!",
         "caf\xC3\xA9",
         true,
         {{0, 4}}},
        {"decomposed query, precomposed text", "un caf\xC3\xA9", "e\xCC\x81", false, {{6, 1}}},
        {"decomposed text counts one column", "e\xCC\x81x", "x", true, {{1, 1}}},
        {"no match inside a cluster", "e\xCC\x81", "e", false, {}},
        {"non-ASCII lower-casing",
         "\xC3\x84RGER \xC3\xA4rger",
         "\xC3\xA4rger",
         false,
         {{0, 5}, {6, 5}}},
        {"lower-casing that grows", "\xC4\xB0stanbul x", "x", false, {{9, 1}}},
        {"lower-cased query matches upper text", "GREP", "grep", false, {{0, 4}}},
        {"query is not found", "abc", "abd", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto matches = searchLine(c.line, c.query, c.caseSensitive);
        ASSERT_EQ(matches.size(), c.spans.size());
        for (std::size_t i = 0; i < matches.size(); ++i) {
            EXPECT_EQ(matches[i].lineIndex, 7);
            EXPECT_EQ(matches[i].columnStart, c.spans[i].first);
            EXPECT_EQ(matches[i].length, c.spans[i].second);
            // Matches report the line as stored, even when the query matched a differently cased
            // form of it.
            EXPECT_EQ(matches[i].lineText, c.line) << "stored case is kept";
        }
    }
}

TEST(TerminalSearch, walksScrollbackThenGridByAbsoluteIndex) {
    ANSITerminalEmulator emulator(3, 20, 100);
    // On 3 rows, "Make all" and the empty row scroll out, so absolute indices run from scrollback
    // 0 and 1 to grid rows 2 to 4; trailing spaces are trimmed and the SGR between words adds no
    // text.
    emulator.feed("Make all\r\n\r\nmake test   \r\nok\r\nMAKE it\x1b[1;31m make");
    const auto matches = emulator.search("make", false);
    ASSERT_EQ(matches.size(), 4u);
    EXPECT_EQ(matches[0], (TerminalSearchMatch{0, 0, 4, "Make all"}));
    EXPECT_EQ(matches[1], (TerminalSearchMatch{2, 0, 4, "make test"}));
    EXPECT_EQ(matches[2], (TerminalSearchMatch{4, 0, 4, "MAKE it make"}));
    EXPECT_EQ(matches[3], (TerminalSearchMatch{4, 8, 4, "MAKE it make"}));
    EXPECT_TRUE(emulator.search("", false).empty());
    EXPECT_FALSE(emulator.search(" ", false).empty());
    EXPECT_EQ(emulator.search("make", true).size(), 2u);
}

} // namespace
} // namespace vornterm
