// Scrubbing of credential-like text from log messages, with ICU regular expressions.
#include "kit/log/VornAppLogger.h"

#include <array>
#include <memory>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace vornkit {

namespace {

struct RedactionRule {
    const char* pattern;
    const char* replacement;
};

// Applied in this order, each to the output of the previous one.
constexpr std::array<RedactionRule, 5> kRedactionRules{{
    // A bearer credential keeps the word "bearer" as written and the white space after it.
    {R"((?i)(bearer\s+)[A-Za-z0-9._\-]{8,})", "$1[REDACTED]"},
    // Secret keys: "sk-" and at least ten key characters.
    {R"(\bsk-[A-Za-z0-9_\-]{10,}\b)", "[REDACTED_KEY]"},
    // Browser API keys: "AIza" and at least sixteen key characters.
    {R"(\bAIza[0-9A-Za-z\-_]{16,}\b)", "[REDACTED_KEY]"},
    // name=value and name: value pairs; the value runs to white space, a comma, semicolon or quote.
    {R"((?i)((?:api[_-]?key|token|secret|password)\s*[=:]\s*)[^\s,;\"']+)", "$1[REDACTED]"},
    // The rule above stops at a quote, so a quoted value (password="…", "token": "…" in JSON)
    // would pass untouched; this one replaces what lies inside the quotes.
    {R"((?i)((?:api[_-]?key|token|secret|password)["']?\s*[=:]\s*["'])[^"']+)", "$1[REDACTED]"},
}};

struct CompiledRule {
    std::unique_ptr<icu::RegexPattern> pattern;
    icu::UnicodeString replacement;
};

const std::vector<CompiledRule>& compiledRules() {
    static const std::vector<CompiledRule> rules = [] {
        std::vector<CompiledRule> out;
        for (const auto& rule : kRedactionRules) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError{};
            std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
                icu::UnicodeString::fromUTF8(rule.pattern), 0, parseError, status));
            // A rule that does not compile is skipped rather than stopping the log.
            if (U_SUCCESS(status) && pattern) {
                out.push_back({std::move(pattern), icu::UnicodeString::fromUTF8(rule.replacement)});
            }
        }
        return out;
    }();
    return rules;
}

} // namespace

std::string VornAppLogger::redactSecrets(const std::string& text) {
    icu::UnicodeString current = icu::UnicodeString::fromUTF8(text);
    for (const auto& rule : compiledRules()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(rule.pattern->matcher(current, status));
        if (U_FAILURE(status) || !matcher) {
            continue;
        }
        icu::UnicodeString replaced = matcher->replaceAll(rule.replacement, status);
        if (U_SUCCESS(status)) {
            current = replaced;
        }
    }
    std::string out;
    current.toUTF8String(out);
    return out;
}

} // namespace vornkit
