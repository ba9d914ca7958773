// Fuzzes snippet templates and the values typed for them: placeholders are found and replaced
// without touching other text, and a sanitised value can never carry a control character into
// the terminal.
#include "core/library/SnippetTemplateEngine.h"
#include "core/ssh/SSHText.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <string>

using vornterm::SnippetTemplateEngine;
using vornterm::fuzz::require;

namespace {

// Whether the text holds a control as a terminal would see it, reading it the strict way: a byte
// that is not part of well-formed UTF-8 counts as itself (0x80-0x9F being C1 in 8-bit mode).
bool hasControl(const std::string& text) {
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t start = offset;
        const char32_t scalar = vornterm::detail::nextScalar(text, offset);
        const std::string_view consumed = std::string_view(text).substr(start, offset - start);
        if (!vornterm::detail::isMalformed(consumed, scalar)) {
            if (SnippetTemplateEngine::isTerminalControl(scalar)) {
                return true;
            }
            continue;
        }
        for (const char byte : consumed) {
            if (SnippetTemplateEngine::isTerminalControl(static_cast<unsigned char>(byte))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Template, then the value every placeholder gets, split at the first NUL.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    const std::string templateText = input.substr(0, split);
    const std::string value = split == std::string::npos ? std::string() : input.substr(split + 1);

    const auto names = SnippetTemplateEngine::extractVariables(templateText);
    SnippetTemplateEngine::Values values;
    for (const auto& name : names) {
        require(!name.empty(), "an empty variable name");
        require(templateText.find(name) != std::string::npos, "a name not in the template");
        values[name] = value;
    }
    const auto missing = SnippetTemplateEngine::missingVariables(templateText, values);
    require(missing.size() <= names.size(), "more missing names than names");

    const std::string clean = SnippetTemplateEngine::sanitize(value);
    require(!hasControl(clean), "a control survives sanitising");
    require(SnippetTemplateEngine::sanitize(clean) == clean, "sanitising is not idempotent");
    require(clean.size() <= value.size(), "sanitising added bytes");

    const std::string raw = SnippetTemplateEngine::render(templateText, values, false);
    const std::string sanitised = SnippetTemplateEngine::render(templateText, values, true);
    if (names.empty()) {
        require(raw == templateText && sanitised == templateText,
                "a template without placeholders changed");
    }
    // Values are not scanned again, so rendering with nothing to fill in changes nothing.
    require(SnippetTemplateEngine::render(templateText, {}, true) == templateText,
            "rendering without values changed the template");
    return 0;
}
