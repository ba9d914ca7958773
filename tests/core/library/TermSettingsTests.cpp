// The settings record: normalising construction, sheet normalisation and the strict JSON form.
#include "core/library/TermSettings.h"
#include "core/ssh/TermDecodingError.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

namespace {

using vornterm::TermDecodingError;
using vornterm::TerminalCursorStyle;
using vornterm::TermSettings;

TermSettings withFontAndScrollback(double fontSize, std::int64_t scrollback) {
    return TermSettings("/bin/bash", fontSize, scrollback, TerminalCursorStyle::bar, false, true,
                        true);
}

// A default-constructed record must carry exactly these seven values, so any change to a default
// shows up here first.
TEST(TermSettings, defaultsAreTheDocumentedRecord) {
    const TermSettings settings;
    EXPECT_EQ(settings.defaultShellPath, "/bin/zsh");
    EXPECT_EQ(settings.fontSize, 13.0);
    EXPECT_EQ(settings.scrollbackLines, 5000);
    EXPECT_EQ(settings.cursorStyle, TerminalCursorStyle::block);
    EXPECT_TRUE(settings.broadcastConfirmRequired);
    EXPECT_FALSE(settings.hideDockIcon);
    EXPECT_FALSE(settings.startInMenuBarOnly);
}

// Font sizes are clamped to 10 through 24 and scrollback to 500 through 50000. Both bounds are
// kept as they are, and non-finite font sizes are clamped too: NaN and minus infinity go to 10,
// plus infinity to 24.
TEST(TermSettings, constructorClampsFontSizeAndScrollback) {
    // Pairs of input and expected stored value. For example, 9.5 is raised to 10, 30 is lowered to
    // 24, and 12.5 lies inside the range and stays.
    const std::pair<double, double> fonts[] = {
        {9.5, 10.0},
        {30.0, 24.0},
        {std::numeric_limits<double>::quiet_NaN(), 10.0},
        {-std::numeric_limits<double>::infinity(), 10.0},
        {std::numeric_limits<double>::infinity(), 24.0},
        {12.5, 12.5},
        {10.0, 10.0},
        {24.0, 24.0},
    };
    for (const auto& [input, expected] : fonts) {
        // Tags any failure with the input that caused it, since the loop shares one assertion.
        SCOPED_TRACE(input);
        EXPECT_EQ(withFontAndScrollback(input, 5000).fontSize, expected);
    }
    // Zero, negative counts and the smallest int64 all become 500, and one million becomes 50000.
    // The bounds and their neighbours 501 and 49999 pass through unchanged.
    const std::pair<std::int64_t, std::int64_t> scrollbacks[] = {
        {0, 500},         {-7, 500},
        {500, 500},       {501, 501},
        {49999, 49999},   {50000, 50000},
        {1000000, 50000}, {std::numeric_limits<std::int64_t>::min(), 500},
    };
    for (const auto& [input, expected] : scrollbacks) {
        SCOPED_TRACE(input);
        EXPECT_EQ(withFontAndScrollback(13, input).scrollbackLines, expected);
    }
    // The non-clamped fields are stored as given. The helper's non-default values prove they are
    // not replaced by defaults.
    const auto stored = withFontAndScrollback(13, 5000);
    EXPECT_EQ(stored.defaultShellPath, "/bin/bash");
    EXPECT_EQ(stored.cursorStyle, TerminalCursorStyle::bar);
    EXPECT_FALSE(stored.broadcastConfirmRequired);
    EXPECT_TRUE(stored.hideDockIcon);
    EXPECT_TRUE(stored.startInMenuBarOnly);
    // The constructor keeps any path, even an empty one.
    EXPECT_EQ(
        TermSettings("", 13, 5000, TerminalCursorStyle::block, true, false, false).defaultShellPath,
        "");
}

// Unlike the constructor, sheet values also have surrounding whitespace, tab and newline included,
// trimmed from the path. The numbers are still clamped: 99 becomes 24 and 1 becomes 500.
TEST(TermSettings, sheetNormalisationTrimsThePathAndClamps) {
    const auto edited = TermSettings::fromEditedValues(
        " \t/usr/bin/fish\n", 99, 1, TerminalCursorStyle::underline, true, false, false);
    EXPECT_EQ(edited.defaultShellPath, "/usr/bin/fish");
    EXPECT_EQ(edited.fontSize, 24.0);
    EXPECT_EQ(edited.scrollbackLines, 500);

    // A blank path falls back to the login shell (or /bin/sh), never to a missing zsh.
    for (const char* blank : {"", "   ", "\n\u3000"}) {
        // Each blank form, including one made only of a newline and an ideographic space, must
        // produce a usable path rather than an empty one.
        const auto fallback = TermSettings::fromEditedValues(
                                  blank, 13, 5000, TerminalCursorStyle::block, true, false, false)
                                  .defaultShellPath;
        EXPECT_FALSE(fallback.empty());
        // The fallback has to exist and be executable on the machine running the test, so the
        // check depends on the host having that shell.
        EXPECT_EQ(access(fallback.c_str(), X_OK), 0) << fallback;
    }
}

// Three records: the defaults, a fractional font size, and both ranges at their upper bounds.
TEST(TermSettings, encodesAndDecodesEveryConstructedRecord) {
    const TermSettings records[] = {
        TermSettings(),
        withFontAndScrollback(12.5, 777),
        TermSettings("/bin/sh", 24, 50000, TerminalCursorStyle::underline, false, false, true),
    };
    for (const auto& settings : records) {
        const auto json = settings.toJSON();
        // One JSON member per field, and no extra keys.
        EXPECT_EQ(json.size(), 7u);
        // Dumping to text and parsing it back makes the round trip cover the textual form as well
        // as the in-memory JSON.
        EXPECT_EQ(TermSettings::fromJSON(nlohmann::json::parse(json.dump())), settings);
    }
    // The cursor style is written as its lower-case name.
    EXPECT_EQ(TermSettings().toJSON()["cursorStyle"], "block");
}

// fromJSON does not clamp: 40 and 3 are kept even though both lie outside the constructor's
// ranges. A whole-number JSON value is accepted for the floating-point font size.
TEST(TermSettings, decodingKeepsValuesUnclampedAndAcceptsWholeFontSizes) {
    auto json = TermSettings().toJSON();
    json["fontSize"] = 40;
    json["scrollbackLines"] = 3;
    const auto decoded = TermSettings::fromJSON(json);
    EXPECT_EQ(decoded.fontSize, 40.0);
    EXPECT_EQ(decoded.scrollbackLines, 3);
    // Passing the decoded values back through the constructor clamps them to 24 and 500. This
    // shows the clamping lives only in construction.
    const TermSettings rebuilt(decoded.defaultShellPath, decoded.fontSize, decoded.scrollbackLines,
                               decoded.cursorStyle, decoded.broadcastConfirmRequired,
                               decoded.hideDockIcon, decoded.startInMenuBarOnly);
    EXPECT_EQ(rebuilt.fontSize, 24.0);
    EXPECT_EQ(rebuilt.scrollbackLines, 500);
}

TEST(TermSettings, decodingFailsOnAnyMissingOrMistypedKey) {
    const auto valid = TermSettings().toJSON();
    // Erases each of the seven keys in turn from a fresh copy; every copy must be refused.
    for (const auto& [key, value] : valid.items()) {
        SCOPED_TRACE(key);
        auto missing = valid;
        missing.erase(key);
        EXPECT_THROW(TermSettings::fromJSON(missing), TermDecodingError);
    }
    // Mistyped values are refused rather than converted. cursorStyle is case-sensitive, scrollback
    // refuses fractions, and booleans refuse 1, strings and null.
    const std::pair<const char*, nlohmann::json> mistyped[] = {
        {"defaultShellPath", 1},     {"fontSize", "13"},
        {"fontSize", true},          {"scrollbackLines", 5000.5},
        {"scrollbackLines", "5000"}, {"scrollbackLines", false},
        {"cursorStyle", "Block"},    {"cursorStyle", "beam"},
        {"cursorStyle", 0},          {"broadcastConfirmRequired", 1},
        {"hideDockIcon", "false"},   {"startInMenuBarOnly", nullptr},
    };
    for (const auto& [key, value] : mistyped) {
        SCOPED_TRACE(std::string(key) + " = " + value.dump());
        auto json = valid;
        json[key] = value;
        try {
            TermSettings::fromJSON(json);
            ADD_FAILURE() << "decoded";
        } catch (const TermDecodingError& error) {
            // The error names the offending key, and only that key.
            EXPECT_EQ(error.keyPath(), key);
        }
    }
    // A document that is not an object is refused too.
    EXPECT_THROW(TermSettings::fromJSON(nlohmann::json::array()), TermDecodingError);
}

// NaN has no JSON form, so toJSON throws domain_error rather than writing something fromJSON would
// refuse.
TEST(TermSettings, refusesToEncodeAFontSizeJSONCannotHold) {
    TermSettings settings;
    settings.fontSize = std::nan("");
    EXPECT_THROW(settings.toJSON(), std::domain_error);
}

} // namespace
