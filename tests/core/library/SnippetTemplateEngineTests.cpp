// Placeholder extraction, missing values and rendering of snippet templates.
#include "core/library/SnippetTemplateEngine.h"

#include <gtest/gtest.h>

namespace {

using vornterm::SnippetTemplateEngine;
using Names = std::vector<std::string>;

const std::string kDockerTemplate =
    R"(docker ps --format "table {{.Names}}\t{{.Status}}\t{{.Ports}}")";
const std::string kRestartTemplate =
    "sudo systemctl restart {{service}} && sudo systemctl status {{service}} --no-pager";

struct ExtractCase {
    const char* name;
    std::string templateText;
    Names expected;
};

TEST(SnippetTemplateEngine, extractsNamesInFirstAppearanceOrder) {
    const ExtractCase cases[] = {
        {"repeated name counts once", kRestartTemplate, {"service"}},
        {"order of first appearance",
         "journalctl -u {{service}} -n {{lines}} -f",
         {"service", "lines"}},
        {"container tool placeholders are not variables", kDockerTemplate, {}},
        {"no placeholders", "uptime && df -h /", {}},
        {"digit first", "{{1st}}", {}},
        {"period first", "{{.x}}", {}},
        {"inner space", "{{a b}}", {}},
        {"single braces", "{ {a} }", {}},
        {"unclosed", "{{a}", {}},
        {"dots and hyphens inside", "{{ host.name }} {{my-var}}", {"host.name", "my-var"}},
        {"case-sensitive", "{{Name}} {{name}} {{Name}}", {"Name", "name"}},
        {"underscore first", "{{_x9}}", {"_x9"}},
        {"tab, line feed, form feed and carriage return", "{{\t\n\f\rx\r\n}}", {"x"}},
        // U+00A0 no-break space, U+2003 em space, U+3000 ideographic space (Zs), U+2028 (Zl),
        // U+2029 (Zp): separators, so white space inside the braces.
        {"Unicode separators", "{{\u00A0a\u2003}} {{\u3000b\u2028}} {{\u2029c}}", {"a", "b", "c"}},
        // Vertical tab, U+0085 and U+200B are not in the class: no placeholder.
        {"vertical tab", "{{\vx}}", {}},
        {"next line", "{{\u0085x}}", {}},
        {"zero width space", "{{\u200Bx}}", {}},
        {"non-ASCII name", "{{caf\u00E9}}", {}},
        {"braces around a match", "{{{x}}}", {"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnippetTemplateEngine::extractVariables(c.templateText), c.expected);
    }
}

TEST(SnippetTemplateEngine, reportsMissingAndBlankValues) {
    const std::string gitTemplate = "git status -sb && git log -n {{count}} --oneline";
    const std::pair<SnippetTemplateEngine::Values, Names> cases[] = {
        {{}, {"count"}},
        {{{"count", ""}}, {"count"}},
        {{{"count", "   "}}, {"count"}},
        {{{"count", "\u00A0\n\t"}}, {"count"}},
        {{{"Count", "5"}}, {"count"}},
        {{{"count", "5"}}, {}},
        {{{"count", " 5 "}}, {}},
    };
    for (const auto& [values, expected] : cases) {
        EXPECT_EQ(SnippetTemplateEngine::missingVariables(gitTemplate, values), expected);
    }
    EXPECT_EQ(SnippetTemplateEngine::missingVariables("journalctl -u {{service}} -n {{lines}} -f",
                                                      {{"lines", "50"}}),
              Names{"service"});
}

TEST(SnippetTemplateEngine, rendersOnlyPlaceholdersThatHaveValues) {
    EXPECT_EQ(
        SnippetTemplateEngine::render("cd {{ dir }} && ls {{x}} {{ y }}", {{"dir", "/tmp"}}, true),
        "cd /tmp && ls {{x}} {{ y }}");
    EXPECT_EQ(SnippetTemplateEngine::render(kRestartTemplate, {{"service", "nginx"}}, true),
              "sudo systemctl restart nginx && sudo systemctl status nginx --no-pager");
    // Values are inserted verbatim: no trimming, quoting or second expansion.
    EXPECT_EQ(
        SnippetTemplateEngine::render("echo {{a}}{{b}}", {{"a", " {{b}} "}, {"b", "$(id)"}}, true),
        "echo  {{b}} $(id)");
    // Text around the placeholders is kept byte for byte, invalid UTF-8 included.
    EXPECT_EQ(SnippetTemplateEngine::render("\xC3\xA7\xFF {{\u3000v}} \xF0\x9F\x99\x82",
                                            {{"v", "\u015F"}}, false),
              "\xC3\xA7\xFF \u015F \xF0\x9F\x99\x82");
}

TEST(SnippetTemplateEngine, leavesTemplatesWithoutPlaceholdersUnchanged) {
    const SnippetTemplateEngine::Values values = {{"Names", "x"}, {".Names", "x"}, {"a", "b"}};
    for (const std::string& text : {kDockerTemplate, std::string("uptime && df -h /"),
                                    std::string("{ {a} }"), std::string()}) {
        EXPECT_EQ(SnippetTemplateEngine::render(text, values, true), text);
    }
}

TEST(SnippetTemplateEngine, sanitisingRemovesEveryControlButTab) {
    struct Case {
        std::string value;
        std::string inserted;
    };
    const Case cases[] = {
        {"a\r\nb", "ab"},
        {std::string("a\0b", 3), "ab"},
        {"ls\x0F", "ls"},                       // Ctrl+O runs the line in bash and zsh
        {"x\x03y\x04z\x1A", "xyz"},             // Ctrl+C, Ctrl+D, Ctrl+Z
        {"\x1B[0m\x1B]0;t\x07ok", "[0m]0;tok"}, // ESC and BEL go, the text after stays
        {"a\tb", "a\tb"},
        {"del\x7F", "del"},
        {"c1\u0085\u009B\u0080", "c1"},                   // NEL, CSI and PAD as UTF-8
        {"raw\x9B\x85", "raw"},                           // the same controls as lone 8-bit bytes
        {"ç\u00A0\u2028é🙂", "ç\u00A0\u2028é🙂"}, // printable and line-separator text stays
        {"bad\xFF\xC3", "bad\xFF\xC3"},                   // other invalid bytes pass unchanged
        {"cut\xE2\x82x", "cut\xE2x"}, // a cut-off sequence: its 0x82 is a C1 byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SnippetTemplateEngine::render("run {{v}}", {{"v", c.value}}, true),
                  "run " + c.inserted)
            << c.value;
        EXPECT_EQ(SnippetTemplateEngine::render("run {{v}}", {{"v", c.value}}, false),
                  "run " + c.value);
    }
}

} // namespace
