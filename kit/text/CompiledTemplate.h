// An English sentence pattern with "{0}", "{1}", … placeholders and its translated form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornkit {

class CompiledTemplate {
public:
    // Nothing when the source has no "{0}" or its literals hold fewer than 2 characters.
    static std::optional<CompiledTemplate> compile(std::string_view source,
                                                   std::string_view target);

    // The translation of `text`, or nothing when the text does not fit the pattern.
    std::optional<std::string> apply(std::string_view text) const;
    // The same with the text's character count already known.
    std::optional<std::string> apply(std::string_view text, std::size_t textCharacters) const;

    const std::vector<std::string>& sourceLiterals() const { return m_sourceLiterals; }
    std::size_t placeholderCount() const { return m_placeholderCount; }
    const std::string& targetTemplate() const { return m_targetTemplate; }
    std::size_t literalWeight() const { return m_literalWeight; }

private:
    std::vector<std::string> m_sourceLiterals;
    std::size_t m_placeholderCount = 0;
    std::string m_targetTemplate;
    std::size_t m_literalWeight = 0;
};

} // namespace vornkit
