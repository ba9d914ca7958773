// The error thrown when a keyed JSON form of a screen value cannot be decoded.
#pragma once

#include <stdexcept>
#include <string>

namespace vornterm {

class TerminalDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    static constexpr const char* kInvalidKeyCount = "Invalid number of keys found, expected one.";

    static TerminalDecodingError missingKey(const std::string& key) {
        return TerminalDecodingError("No value associated with key \"" + key + "\".");
    }
    static TerminalDecodingError typeMismatch(const std::string& key, const std::string& expected) {
        return TerminalDecodingError("Expected " + expected + " for key \"" + key + "\".");
    }
};

} // namespace vornterm
