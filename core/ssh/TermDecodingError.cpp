// Messages and key paths of TermDecodingError.
#include "core/ssh/TermDecodingError.h"

#include <utility>

namespace vornterm {

// The base message is built first: base classes are initialised before members, so describe still
// reads keyPath and detail before they are moved into m_keyPath and m_detail.
TermDecodingError::TermDecodingError(Kind kind, std::string keyPath, std::string detail)
    : std::runtime_error(describe(kind, keyPath, detail))
    , m_kind(kind)
    , m_keyPath(std::move(keyPath))
    , m_detail(std::move(detail)) {}

TermDecodingError TermDecodingError::missingKey(std::string keyPath) {
    return TermDecodingError(Kind::missingKey, std::move(keyPath), {});
}

TermDecodingError TermDecodingError::wrongType(std::string keyPath, std::string expectedType) {
    return TermDecodingError(Kind::wrongType, std::move(keyPath), std::move(expectedType));
}

TermDecodingError TermDecodingError::invalidValue(std::string keyPath, std::string value) {
    return TermDecodingError(Kind::invalidValue, std::move(keyPath), std::move(value));
}

// Keeps the kind and detail and rebuilds the message for the longer path, e.g. "port" under
// "hosts[2]" gives "hosts[2].port", "[1]" under "tags" gives "tags[1]", and an empty inner path
// gives just the outer key.
TermDecodingError TermDecodingError::nestedIn(std::string_view outerKey) const {
    std::string path(outerKey);
    if (!m_keyPath.empty()) {
        // No dot before an index part, and none after an empty outer key, so a path never starts
        // with a dot.
        if (m_keyPath.front() != '[' && !path.empty()) {
            path += '.';
        }
        path += m_keyPath;
    }
    return TermDecodingError(m_kind, std::move(path), m_detail);
}

std::string TermDecodingError::describe(Kind kind, const std::string& keyPath,
                                        const std::string& detail) {
    // An empty path means the decoded value itself failed, so the message names "value" instead of
    // a key.
    const std::string subject = keyPath.empty() ? std::string("value") : "key '" + keyPath + "'";
    switch (kind) {
    case Kind::missingKey:
        return "missing key '" + keyPath + "'";
    case Kind::wrongType:
        return subject + " has the wrong type (expected " + detail + ")";
    case Kind::invalidValue:
        return subject + " has an invalid value '" + detail + "'";
    }
    // Reached only when kind holds a value outside the three named enumerators.
    return subject + " could not be decoded";
}

} // namespace vornterm
