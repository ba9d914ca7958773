// Placeholder matching with ICU regular expressions, run directly over the UTF-8 text so the
// matched offsets are byte offsets and untouched text is copied byte for byte.
#include "core/library/SnippetTemplateEngine.h"

#include "core/library/TermTextTrimming.h"
#include "core/ssh/SSHText.h"

#include <algorithm>
#include <memory>
#include <unicode/regex.h>
#include <unicode/utext.h>

namespace vornterm {

namespace {

struct Match {
    std::size_t begin;
    std::size_t end;
    std::string name;
};

const icu::RegexPattern* placeholderPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(SnippetTemplateEngine::kPlaceholderPattern), 0, status));
        return U_SUCCESS(status) ? std::move(compiled) : nullptr;
    }();
    return pattern.get();
}

// All non-overlapping matches, left to right. An unusable pattern or text yields none.
std::vector<Match> findPlaceholders(const std::string& text) {
    std::vector<Match> matches;
    const icu::RegexPattern* pattern = placeholderPattern();
    if (pattern == nullptr) {
        return matches;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<UText, decltype(&utext_close)> guard(utext, &utext_close);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(status));
    if (U_FAILURE(status)) {
        return matches;
    }
    matcher->reset(utext);
    while (matcher->find(status) && U_SUCCESS(status)) {
        const auto begin = matcher->start64(status);
        const auto end = matcher->end64(status);
        const auto nameBegin = matcher->start64(1, status);
        const auto nameEnd = matcher->end64(1, status);
        if (U_FAILURE(status)) {
            return {};
        }
        matches.push_back({static_cast<std::size_t>(begin), static_cast<std::size_t>(end),
                           text.substr(static_cast<std::size_t>(nameBegin),
                                       static_cast<std::size_t>(nameEnd - nameBegin))});
    }
    return matches;
}

} // namespace

std::vector<std::string> SnippetTemplateEngine::extractVariables(const std::string& templateText) {
    std::vector<std::string> names;
    for (auto& match : findPlaceholders(templateText)) {
        if (std::find(names.begin(), names.end(), match.name) == names.end()) {
            names.push_back(std::move(match.name));
        }
    }
    return names;
}

std::vector<std::string> SnippetTemplateEngine::missingVariables(const std::string& templateText,
                                                                 const Values& values) {
    std::vector<std::string> missing;
    for (auto& name : extractVariables(templateText)) {
        const auto found = values.find(name);
        if (found == values.end() || detail::trimWhitespaceAndNewlines(found->second).empty()) {
            missing.push_back(std::move(name));
        }
    }
    return missing;
}

std::string SnippetTemplateEngine::render(const std::string& templateText, const Values& values,
                                          bool sanitizeParameterValues) {
    const auto matches = findPlaceholders(templateText);
    if (matches.empty()) {
        return templateText;
    }
    std::string result;
    std::size_t cursor = 0;
    for (const auto& match : matches) {
        result.append(templateText, cursor, match.begin - cursor);
        const auto found = values.find(match.name);
        if (found == values.end()) {
            result.append(templateText, match.begin, match.end - match.begin);
        } else if (sanitizeParameterValues) {
            result += sanitize(found->second);
        } else {
            result += found->second;
        }
        cursor = match.end;
    }
    result.append(templateText, cursor, std::string::npos);
    return result;
}

std::string SnippetTemplateEngine::sanitize(const std::string& value) {
    // Any control a shell's line editor acts on must go: not only CR and LF but Ctrl+O (runs the
    // line in bash and zsh), Ctrl+C, ESC and the C1 controls. Tab stays, as does everything
    // printable. Bytes that are not UTF-8 pass unchanged except 0x80-0x9F, which a terminal in
    // 8-bit mode reads as C1 controls.
    std::string clean;
    clean.reserve(value.size());
    for (std::size_t offset = 0; offset < value.size();) {
        const std::size_t start = offset;
        const char32_t scalar = detail::nextScalar(value, offset);
        if (!detail::isMalformed(std::string_view(value).substr(start, offset - start), scalar)) {
            if (!isTerminalControl(scalar)) {
                clean.append(value, start, offset - start);
            }
            continue;
        }
        // Not UTF-8: each byte counts as itself.
        for (std::size_t index = start; index < offset; ++index) {
            if (!isTerminalControl(static_cast<unsigned char>(value[index]))) {
                clean.push_back(value[index]);
            }
        }
    }
    return clean;
}

bool SnippetTemplateEngine::isTerminalControl(char32_t code) {
    return (code < 0x20 && code != U'\t') || (code >= 0x7F && code <= 0x9F);
}

} // namespace vornterm
