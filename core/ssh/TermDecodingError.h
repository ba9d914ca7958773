// The failure of strict JSON decoding: which key is missing, mistyped or holds an unknown value.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vornterm {

class TermDecodingError : public std::runtime_error {
public:
    enum class Kind { missingKey, wrongType, invalidValue };

    // The key path names the offending key, e.g. "port", "tags[1]" or, once an outer decoder has
    // added its part, "hosts[2].port". It is empty when the value decoded is itself the culprit.
    static TermDecodingError missingKey(std::string keyPath);
    static TermDecodingError wrongType(std::string keyPath, std::string expectedType);
    static TermDecodingError invalidValue(std::string keyPath, std::string value);

    Kind kind() const { return m_kind; }
    const std::string& keyPath() const { return m_keyPath; }
    // The expected type for wrongType, the offending text for invalidValue, else empty.
    const std::string& detail() const { return m_detail; }

    // The same failure seen from an enclosing object or array: "port" under "hosts[2]" becomes
    // "hosts[2].port"; an index part such as "[3]" is appended without a dot.
    TermDecodingError nestedIn(std::string_view outerKey) const;

private:
    TermDecodingError(Kind kind, std::string keyPath, std::string detail);
    static std::string describe(Kind kind, const std::string& keyPath, const std::string& detail);

    Kind m_kind;
    std::string m_keyPath;
    std::string m_detail;
};

} // namespace vornterm
