// Keyed JSON forms of the screen value types, and the small helpers of cells and cursor styles.
#include "core/terminal/TerminalCell.h"
#include "core/terminal/TerminalCellAttributes.h"
#include "core/terminal/TerminalColor.h"
#include "core/terminal/TerminalCursorStyle.h"
#include "core/terminal/TerminalDecodingError.h"

#include <nlohmann/json.hpp>

namespace vornterm {
namespace {

// nlohmann's find gives end() on a non-object too, so a missing key and a non-object input both
// raise missingKey.
const nlohmann::json& requireKey(const nlohmann::json& object, const std::string& key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        throw TerminalDecodingError::missingKey(key);
    }
    return *it;
}

// Reads an integer from 0 to 255. A non-object payload is reported as missing the key, a
// non-integer (3.0 included) as a type mismatch, and anything out of range with its own message.
std::uint8_t readByte(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object()) {
        throw TerminalDecodingError::missingKey(key);
    }
    const nlohmann::json& value = requireKey(object, key);
    if (!value.is_number_integer()) {
        throw TerminalDecodingError::typeMismatch(key, "an integer");
    }
    // Unsigned and signed integers are checked in their own widths. 300 fails as unsigned above
    // 255, -1 fails as a negative signed value, and 200 passes.
    if (value.is_number_unsigned()
            ? value.get<std::uint64_t>() > 255
            : (value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 255)) {
        throw TerminalDecodingError("Value for key \"" + key +
                                    "\" does not fit in an unsigned 8-bit integer.");
    }
    // The range test above guarantees the int conversion and the cast keep the value.
    return static_cast<std::uint8_t>(value.get<int>());
}

bool readBool(const nlohmann::json& object, const std::string& key) {
    const nlohmann::json& value = requireKey(object, key);
    if (!value.is_boolean()) {
        throw TerminalDecodingError::typeMismatch(key, "a boolean");
    }
    return value.get<bool>();
}

} // namespace

// Each kind becomes a one-key object named after it, with positional payload keys. For example,
// rgb(255, 0, 16) becomes {"rgb":{"_0":255,"_1":0,"_2":16}}, and the default colours carry an
// empty object.
void to_json(nlohmann::json& json, const TerminalColor& color) {
    using Kind = TerminalColor::Kind;
    switch (color.kind()) {
    case Kind::defaultForeground:
        json = {{"defaultForeground", nlohmann::json::object()}};
        return;
    case Kind::defaultBackground:
        json = {{"defaultBackground", nlohmann::json::object()}};
        return;
    case Kind::ansi16:
        json = {{"ansi16", {{"_0", color.index()}}}};
        return;
    case Kind::ansi256:
        json = {{"ansi256", {{"_0", color.index()}}}};
        return;
    case Kind::rgb:
        json = {{"rgb", {{"_0", color.red()}, {"_1", color.green()}, {"_2", color.blue()}}}};
        return;
    }
}

void from_json(const nlohmann::json& json, TerminalColor& color) {
    // Exactly one key is required, so {} and two-key objects are both rejected before the name is
    // read.
    if (!json.is_object() || json.size() != 1) {
        throw TerminalDecodingError(TerminalDecodingError::kInvalidKeyCount);
    }
    const std::string& name = json.begin().key();
    const nlohmann::json& payload = json.begin().value();
    // The payloads of the two default kinds are never inspected.
    if (name == "defaultForeground") {
        color = TerminalColor::defaultForeground();
    } else if (name == "defaultBackground") {
        color = TerminalColor::defaultBackground();
    } else if (name == "ansi16") {
        color = TerminalColor::ansi16(readByte(payload, "_0"));
    } else if (name == "ansi256") {
        color = TerminalColor::ansi256(readByte(payload, "_0"));
    } else if (name == "rgb") {
        color = TerminalColor::rgb(readByte(payload, "_0"), readByte(payload, "_1"),
                                   readByte(payload, "_2"));
    } else {
        // An unknown kind name is reported as a missing key carrying that name.
        throw TerminalDecodingError::missingKey(name);
    }
}

void to_json(nlohmann::json& json, const TerminalCellAttributes& a) {
    json = {{"fg", a.fg},          {"bg", a.bg},         {"bold", a.bold},
            {"dim", a.dim},        {"italic", a.italic}, {"underline", a.underline},
            {"inverse", a.inverse}};
}

// Decodes into a fresh value and assigns it only at the end, so a throw anywhere leaves `a` as it
// was.
void from_json(const nlohmann::json& json, TerminalCellAttributes& a) {
    if (!json.is_object()) {
        // A non-object is reported as missing its first key.
        throw TerminalDecodingError::missingKey("fg");
    }
    TerminalCellAttributes decoded;
    from_json(requireKey(json, "fg"), decoded.fg);
    from_json(requireKey(json, "bg"), decoded.bg);
    decoded.bold = readBool(json, "bold");
    decoded.dim = readBool(json, "dim");
    decoded.italic = readBool(json, "italic");
    decoded.underline = readBool(json, "underline");
    decoded.inverse = readBool(json, "inverse");
    a = decoded;
}

// Compares against each style's rawValue in turn, so only an exact, case-sensitive match of
// "block", "bar" or "underline" parses.
std::optional<TerminalCursorStyle> terminalCursorStyleFromRaw(std::string_view raw) {
    for (TerminalCursorStyle style : kAllTerminalCursorStyles) {
        if (rawValue(style) == raw) {
            return style;
        }
    }
    return std::nullopt;
}

std::string_view rawValue(TerminalCursorStyle style) {
    switch (style) {
    case TerminalCursorStyle::block:
        return "block";
    case TerminalCursorStyle::bar:
        return "bar";
    case TerminalCursorStyle::underline:
        return "underline";
    }
    // Reached only by a value outside the three enumerators.
    return "block";
}

void to_json(nlohmann::json& json, const TerminalCursorStyle& style) {
    json = std::string(rawValue(style));
}

void from_json(const nlohmann::json& json, TerminalCursorStyle& style) {
    if (!json.is_string()) {
        throw TerminalDecodingError("Expected a string for TerminalCursorStyle.");
    }
    const auto parsed = terminalCursorStyleFromRaw(json.get<std::string>());
    if (!parsed) {
        throw TerminalDecodingError("Cannot initialize TerminalCursorStyle from invalid value \"" +
                                    json.get<std::string>() + "\".");
    }
    style = *parsed;
}

void appendUtf8(std::string& out, char32_t c) {
    // Scalars above U+10FFFF and surrogate halves become U+FFFD, so the bytes appended always form
    // a valid sequence.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = 0xFFFD;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

TerminalCell::TerminalCell(char32_t scalar, const TerminalCellAttributes& attrs)
    : character()
    , attributes(attrs) {
    appendUtf8(character, scalar);
}

// Decodes only the first scalar of the cell's text. An empty cell reads as a space.
char32_t TerminalCell::primaryScalar() const {
    if (character.empty()) {
        return U' ';
    }
    const auto* s = reinterpret_cast<const unsigned char*>(character.data());
    const std::size_t n = character.size();
    const unsigned char b0 = s[0];
    if (b0 < 0x80) {
        return b0;
    }
    // A lead byte fixes the sequence length. A stray continuation byte gives 0, and together with
    // a sequence cut short by the text's end, this yields U+FFFD.
    int length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (length == 0 || std::size_t(length) > n) {
        return 0xFFFD;
    }
    // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For C3 A9 this gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = b0 & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        // A non-continuation byte inside the sequence also yields U+FFFD rather than a partial
        // value.
        if ((s[i] & 0xC0) != 0x80) {
            return 0xFFFD;
        }
        c = (c << 6) | (s[i] & 0x3F);
    }
    return c;
}

} // namespace vornterm
