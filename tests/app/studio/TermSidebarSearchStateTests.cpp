// The sidebar's filters: host and snippet lists, group choices and tunnel host names.
#include "app/studio/TermSidebarSearchState.h"
#include "core/ssh/SSHHostColorTag.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vornterm {
namespace {

// Builds a profile with fixed port 2222, identity file "~/.ssh/id_prod" and jump host
// "jump.example", so the search cases can show that none of these fields is searched; each call
// gets a freshly generated id.
SSHHostProfile host(std::string name, std::string hostname, std::string user, std::string group,
                    std::vector<std::string> tags, std::string notes = "") {
    return SSHHostProfile(TermUUID::generate(), std::move(name), std::move(hostname), 2222,
                          std::move(user), "~/.ssh/id_prod", "jump.example", std::move(group),
                          std::move(tags), false, 0, SSHHostColorTag::slate, std::move(notes),
                          false);
}

CommandSnippet snippet(std::string title, std::string group, std::string templateText,
                       std::string description = "") {
    // Each call gets a new id, so two snippets with equal text are still distinct entries.
    return CommandSnippet(TermUUID::generate(), std::move(title), std::move(group),
                          std::move(templateText), std::move(description), true);
}

// Turns filter results back into host names in the order the filter returned them, so each
// expected list checks both which hosts matched and their order.
std::vector<std::string> names(const std::vector<SSHHostProfile>& hosts,
                               const std::vector<std::size_t>& indices) {
    std::vector<std::string> out;
    for (std::size_t i : indices) {
        out.push_back(hosts[i].name);
    }
    return out;
}

// Same mapping for snippets, by title, keeping the filter's order.
std::vector<std::string> titles(const std::vector<CommandSnippet>& snippets,
                                const std::vector<std::size_t>& indices) {
    std::vector<std::string> out;
    for (std::size_t i : indices) {
        out.push_back(snippets[i].title);
    }
    return out;
}

// "production" and "Production" as groups show case folding, the empty user and group cover blank
// fields, and the dotted İ and the Ü tag cover lower-casing outside ASCII.
const std::vector<SSHHostProfile> kHosts = {
    host("Web Front", "web1.example.com", "deploy", "production", {"nginx", "edge", "Ünïcode"}),
    host("DB Primary", "10.0.0.5", "postgres", "Production", {"sql"}, "the notes mention web"),
    host("Build Box", "ci.internal", "JENKINS", "", {}),
    host("İstanbul Edge", "ist.example.net", "", "staging", {"cdn", "tr", "cache-HOT"}),
};

// Worked case: "  PROD " is trimmed to "PROD", lower-cased to "prod", and found in the groups
// "production" and "Production", so Web Front and DB Primary come back in library order.
TEST(TermSidebarHostFilter, MatchesTrimmedLowerCasedQueryInEachSearchedFieldInLibraryOrder) {
    struct Case {
        const char* name;
        std::string query;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"empty lists everything", "", {"Web Front", "DB Primary", "Build Box", "İstanbul Edge"}},
        {"blank is empty", " \t\n ", {"Web Front", "DB Primary", "Build Box", "İstanbul Edge"}},
        {"group, capitals and spaces", "  PROD ", {"Web Front", "DB Primary"}},
        {"hostname", "10.0.0", {"DB Primary"}},
        {"username lower-cased", "jenkins", {"Build Box"}},
        {"name", "box", {"Build Box"}},
        {"third tag, not shown on the card", "cache-hot", {"İstanbul Edge"}},
        {"non-ASCII tag lower-cased", "ÜNÏCODE", {"Web Front"}},
        {"notes are not searched", "mention", {}},
        {"port is not searched", "2222", {}},
        {"identity file is not searched", "id_prod", {}},
        {"jump host is not searched", "jump.example", {}},
        {"across hosts, library order",
         "e",
         {"Web Front", "DB Primary", "Build Box", "İstanbul Edge"}},
        {"no match", "zzz", {}},
    };
    // The index is built once before the loop; every query must give the same indices as the
    // uncached filteredHostIndices.
    TermHostFilterIndex index;
    index.update(kHosts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(kHosts, filteredHostIndices(kHosts, c.query)), c.expected);
        // The cached index must list exactly the same hosts.
        EXPECT_EQ(names(kHosts, index.filter(c.query)), c.expected);
    }
}

TEST(TermSidebarHostFilter, HostFieldsAreNotTrimmedAndTheIndexFollowsLibraryChanges) {
    // The trailing space in "alpha " belongs to the host and is kept.
    std::vector<SSHHostProfile> hosts = {host("alpha ", "a.example", "", "", {})};
    // The query is trimmed, the host's own name is not: "alpha " still contains "alpha".
    EXPECT_EQ(filteredHostIndices(hosts, "alpha").size(), 1u);
    // Only the ends of the query are trimmed: the inner spaces of "alpha  x" stay, so nothing
    // matches.
    EXPECT_TRUE(filteredHostIndices(hosts, "alpha  x").empty());

    // The index only learns of library changes through update(); its results are positions in the
    // vector last passed in.
    TermHostFilterIndex index;
    index.update(hosts);
    EXPECT_TRUE(index.filter("beta").empty());
    hosts.push_back(host("Beta", "b.example", "", "", {}));
    index.update(hosts);
    EXPECT_EQ(index.filter("beta"), std::vector<std::size_t>{1});
    hosts.erase(hosts.begin());
    index.update(hosts);
    // After the first host is erased, Beta moves from position 1 to 0, so a stale index would give
    // a wrong position.
    EXPECT_EQ(index.filter("beta"), std::vector<std::size_t>{0});
}

TEST(TermSidebarSnippetFilter, GroupChoiceIsExactAndQueryNarrowsWithinIt) {
    // "Ops", "ops" and "Ops " are three different groups for the exact group choice.
    const std::vector<CommandSnippet> snippets = {
        snippet("Disk usage", "Ops", "df -h"),
        snippet("Ping host", "Diagnostics", "ping -c 4 {{host}}", "Checks REACHABILITY"),
        snippet("Tail syslog", "Ops", "tail -f /var/log/syslog"),
        snippet("Lower ops", "ops", "echo lower"),
        snippet("Spaced", "Ops ", "echo spaced"),
    };
    struct Case {
        const char* name;
        std::string group;
        std::string query;
        std::vector<std::string> expected;
    };
    // "All" lifts the group restriction; any other choice must equal a snippet's group byte for
    // byte.
    const Case cases[] = {
        {"All lists everything",
         "All",
         "",
         {"Disk usage", "Ping host", "Tail syslog", "Lower ops", "Spaced"}},
        {"exact group, case-sensitive, untrimmed", "Ops", "", {"Disk usage", "Tail syslog"}},
        {"other case is another group", "ops", "", {"Lower ops"}},
        {"query within the group", "Ops", " TAIL ", {"Tail syslog"}},
        {"template text", "All", "{{host}}", {"Ping host"}},
        {"description lower-cased", "All", "reachability", {"Ping host"}},
        {"group text itself is not searched", "All", "diagnostics", {}},
        {"translated label is not the choice", "Tümü", "", {}},
        {"unknown group", "Nope", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titles(snippets, filteredSnippetIndices(snippets, c.group, c.query)), c.expected);
    }
}

// The choices are "All" followed by the distinct groups in sorted order; duplicates such as the
// two "Ops" entries appear once.
TEST(TermSidebarSnippetFilter, GroupChoicesAreAllThenSortedDistinctGroups) {
    EXPECT_EQ(snippetGroupChoices({snippet("a", "Ops", "x"), snippet("b", "Diagnostics", "y"),
                                   snippet("c", "Ops", "z")}),
              (std::vector<std::string>{"All", "Diagnostics", "Ops"}));
    // An empty library still offers "All".
    EXPECT_EQ(snippetGroupChoices({}), std::vector<std::string>{"All"});
    // Shown as they are: no trimming or case folding merges groups.
    EXPECT_EQ(snippetGroupChoices(
                  {snippet("a", "ops", "x"), snippet("b", "Ops", "y"), snippet("c", "", "z")}),
              (std::vector<std::string>{"All", "", "Ops", "ops"}));
}

TEST(TermSidebarTunnels, HostNameIsTheFirstSavedHostWithTheRulesIDElseMissingHost) {
    std::vector<SSHHostProfile> hosts = kHosts;
    hosts.push_back(hosts[1]); // a second host with the same id: the first one wins
    hosts.back().name = "Shadow";
    // The rule points at DB Primary's id, which the "Shadow" copy shares.
    const SSHTunnelRule rule(TermUUID::generate(), "pg", hosts[1].id, SSHTunnelKind::local,
                             "127.0.0.1", 5433, "127.0.0.1", 5432, false);
    EXPECT_EQ(tunnelHostName(rule, hosts, vornkit::VornLanguage::en), "DB Primary");
    // A fresh random id matches no host, so the name falls back to the label for the chosen
    // language.
    const SSHTunnelRule orphan(TermUUID::generate(), "pg", TermUUID::generate(),
                               SSHTunnelKind::local, "127.0.0.1", 5433, "127.0.0.1", 5432, false);
    EXPECT_EQ(tunnelHostName(orphan, hosts, vornkit::VornLanguage::en), "Missing Host");
    EXPECT_EQ(tunnelHostName(orphan, hosts, vornkit::VornLanguage::tr), "Eksik Sunucu");
    // An empty host list gives the same fallback.
    EXPECT_EQ(tunnelHostName(orphan, {}, vornkit::VornLanguage::en), "Missing Host");
}

TEST(TermSidebarSearchState, StartsEmptyWithAllAndNotifiesOnlyRealChanges) {
    // A new state starts with empty queries and the "All" group.
    TermSidebarSearchState state;
    EXPECT_EQ(state.hostQuery(), "");
    EXPECT_EQ(state.snippetQuery(), "");
    EXPECT_EQ(state.selectedSnippetGroup(), "All");
    std::vector<TermSidebarSearchState::Field> seen;
    state.addObserver([&](TermSidebarSearchState::Field f) { seen.push_back(f); });
    // Setting the same value again must not notify, so the repeated "web" and the second "Ops" add
    // nothing to seen.
    state.setHostQuery("web");
    state.setHostQuery("web");
    state.setSelectedSnippetGroup("Ops");
    state.setSnippetQuery("df");
    state.setSelectedSnippetGroup("Ops");
    using F = TermSidebarSearchState::Field;
    // Notifications arrive in call order, one for each value that actually changed.
    EXPECT_EQ(seen, (std::vector<F>{F::hostQuery, F::selectedSnippetGroup, F::snippetQuery}));
}

} // namespace
} // namespace vornterm
