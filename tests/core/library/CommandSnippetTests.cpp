// The snippet record's JSON form and the starter snippets.
#include "core/library/CommandSnippet.h"
#include "core/library/SnippetTemplateEngine.h"
#include "core/ssh/TermDecodingError.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using vornterm::CommandSnippet;
using vornterm::SnippetTemplateEngine;
using vornterm::TermDecodingError;
using vornterm::TermUUID;

// Order and content of the starters are fixed here. Their variables come from extractVariables, so
// the Docker template's {{.Names}} style fields yield none. Only the restart snippet has
// autoExecute off.
TEST(CommandSnippet, starterSnippetsAreTheSixAsWritten) {
    const auto starters = CommandSnippet::starterSnippets();
    ASSERT_EQ(starters.size(), 6u);
    struct Expected {
        const char* title;
        const char* group;
        const char* templateText;
        const char* description;
        bool autoExecute;
        std::vector<std::string> variables;
    };
    const Expected expected[] = {
        {"System Uptime & Load",
         "Diagnostics",
         "uptime && df -h /",
         "Quick host load average and root disk capacity",
         true,
         {}},
        {"Docker Containers",
         "Containers",
         "docker ps --format \"table {{.Names}}\\t{{.Status}}\\t{{.Ports}}\"",
         "List running containers in compact format",
         true,
         {}},
        {"Tail Service Logs",
         "Operations",
         "journalctl -u {{service}} -n {{lines}} -f",
         "Follow systemd unit logs with custom service and line count",
         true,
         {"service", "lines"}},
        {"Listening TCP Ports",
         "Networking",
         "lsof -nP -iTCP -sTCP:LISTEN || ss -tulpn",
         "Inspect listening sockets across macOS or Linux",
         true,
         {}},
        {"Git Quick Status",
         "Development",
         "git status -sb && git log -n {{count}} --oneline",
         "Check working tree status and recent commits",
         true,
         {"count"}},
        {"Restart Service Safely",
         "Operations",
         "sudo systemctl restart {{service}} && sudo systemctl status {{service}} --no-pager",
         "Restart and inspect a systemd service",
         false,
         {"service"}},
    };
    for (std::size_t i = 0; i < starters.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(starters[i].title, expected[i].title);
        EXPECT_EQ(starters[i].group, expected[i].group);
        EXPECT_EQ(starters[i].templateText, expected[i].templateText);
        EXPECT_EQ(starters[i].description, expected[i].description);
        EXPECT_EQ(starters[i].autoExecute, expected[i].autoExecute);
        EXPECT_EQ(SnippetTemplateEngine::extractVariables(starters[i].templateText),
                  expected[i].variables);
    }
    // Two literal backslash-t pairs, no tab: 62 characters.
    EXPECT_EQ(starters[1].templateText.size(), 62u);
    EXPECT_EQ(starters[1].templateText.find('\t'), std::string::npos);
}

// The two calls must match field for field once the ids are equalised. Twelve distinct ids across
// both calls show that every starter gets a new id, both within a call and between calls.
TEST(CommandSnippet, starterSnippetsGetFreshIdentifiersEachTime) {
    const auto first = CommandSnippet::starterSnippets();
    const auto second = CommandSnippet::starterSnippets();
    std::set<TermUUID> ids;
    for (std::size_t i = 0; i < first.size(); ++i) {
        auto same = second[i];
        same.id = first[i].id;
        EXPECT_EQ(same, first[i]);
        ids.insert(first[i].id);
        ids.insert(second[i].id);
    }
    EXPECT_EQ(ids.size(), 12u);
}

// Round-trips through dump and parse, with surrounding spaces in the title, a newline in the
// template and a non-ASCII description. Then each key in turn is removed or given the wrong type
// (the string "true" for autoExecute, the number 7 for the rest), and decoding must throw
// TermDecodingError. An id that is not a UUID must also throw.
TEST(CommandSnippet, jsonRoundTripAndStrictKeys) {
    const CommandSnippet snippet(TermUUID::generate(), " Title ", "Ops", "echo {{x}}\n",
                                 "desc \u00E7", false);
    const auto json = snippet.toJSON();
    EXPECT_EQ(json.at("template"), "echo {{x}}\n");
    EXPECT_EQ(json.at("id"), snippet.id.uuidString());
    EXPECT_EQ(CommandSnippet::fromJSON(nlohmann::json::parse(json.dump())), snippet);

    for (const auto& [key, value] : json.items()) {
        SCOPED_TRACE(key);
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(CommandSnippet::fromJSON(missing), TermDecodingError);
        auto mistyped = json;
        mistyped[key] = key == "autoExecute" ? nlohmann::json("true") : nlohmann::json(7);
        EXPECT_THROW(CommandSnippet::fromJSON(mistyped), TermDecodingError);
    }
    auto badID = json;
    badID["id"] = "not-a-uuid";
    EXPECT_THROW(CommandSnippet::fromJSON(badID), TermDecodingError);
}

// Each variant differs from the base in exactly one of the six fields, and both equality and the
// hash must notice it. A copy of the base must hash the same.
TEST(CommandSnippet, equalityAndHashCoverEveryField) {
    const CommandSnippet base(TermUUID::generate(), "t", "g", "x", "d", true);
    std::vector<CommandSnippet> variants(6, base);
    variants[0].id = TermUUID::generate();
    variants[1].title = "T";
    variants[2].group = "G";
    variants[3].templateText = "X";
    variants[4].description = "D";
    variants[5].autoExecute = false;
    const std::hash<CommandSnippet> hash;
    for (const auto& variant : variants) {
        EXPECT_NE(variant, base);
        EXPECT_NE(hash(variant), hash(base));
    }
    EXPECT_EQ(hash(CommandSnippet(base)), hash(base));
}

} // namespace
