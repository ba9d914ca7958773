// Finds, checks and fills the {{name}} placeholders of a snippet's command template.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vornterm {

// Stateless; every operation is a pure function and safe to call from any thread.
class SnippetTemplateEngine {
public:
    using Values = std::map<std::string, std::string>;

    // {{ name }}: the name starts with an ASCII letter or underscore and continues with ASCII
    // letters, digits, "_", "." or "-"; white space around it is tab, LF, FF, CR and the Unicode
    // separators. That class is spelled out because ICU's `\s` also matches VT and U+0085.
    static constexpr const char* kPlaceholderPattern =
        R"(\{\{[\t\n\f\r\p{Z}]*([A-Za-z_][A-Za-z0-9_.-]*)[\t\n\f\r\p{Z}]*\}\})";

    // Variable names in order of first appearance, each once.
    static std::vector<std::string> extractVariables(const std::string& templateText);

    // Extracted names without a value, or whose value is only white space and newlines.
    static std::vector<std::string> missingVariables(const std::string& templateText,
                                                     const Values& values);

    // Replaces every placeholder that has a value; others stay exactly as written. With
    // `sanitizeParameterValues`, every C0 control except tab, DEL and every C1 control are
    // removed from each inserted value so a value cannot press Enter, run or cancel the line, or
    // start an escape sequence.
    static std::string render(const std::string& templateText, const Values& values,
                              bool sanitizeParameterValues);

    static std::string sanitize(const std::string& value);
    // C0 but tab, DEL and C1: what sanitising removes (a lone byte counts as its own value).
    static bool isTerminalControl(char32_t code);
};

} // namespace vornterm
