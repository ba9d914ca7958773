// Colours, attributes, cells and cursor styles: equality, hashing and the keyed JSON forms.
#include "core/terminal/TerminalCell.h"
#include "core/terminal/TerminalCellAttributes.h"
#include "core/terminal/TerminalColor.h"
#include "core/terminal/TerminalCursorStyle.h"
#include "core/terminal/TerminalDecodingError.h"
#include "core/terminal/TerminalSearchMatch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace vornterm {
namespace {

using nlohmann::json;

// Colours compare by kind as well as payload, so the same index under ansi16 and ansi256 must
// differ, and so must the two default colours that carry no payload.
TEST(TerminalColor, equalityCoversCaseAndPayload) {
    EXPECT_NE(TerminalColor::ansi16(1), TerminalColor::ansi256(1));
    EXPECT_NE(TerminalColor::ansi16(1), TerminalColor::rgb(205, 49, 49));
    EXPECT_NE(TerminalColor::defaultForeground(), TerminalColor::defaultBackground());
    EXPECT_EQ(TerminalColor::rgb(1, 2, 3), TerminalColor::rgb(1, 2, 3));
    EXPECT_NE(TerminalColor::rgb(1, 2, 3), TerminalColor::rgb(1, 2, 4));
    // The repeated ansi16(3) collapses while ansi256(3) stays apart, leaving 2 elements: hashing
    // and equality must both take the kind into account.
    std::unordered_set<TerminalColor> set{TerminalColor::ansi16(3), TerminalColor::ansi256(3),
                                          TerminalColor::ansi16(3)};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(TerminalColor::ansi256(200).index(), 200);
    EXPECT_EQ(TerminalColor::rgb(9, 8, 7).blue(), 7);
    EXPECT_EQ(TerminalColor::rgb(9, 8, 7).kind(), TerminalColor::Kind::rgb);
}

// Each case is checked in both directions. The exact dump text must match, and parsing that text
// must give the colour back. Payload values are keyed positionally as "_0", "_1", "_2", and the
// default colours carry an empty object.
TEST(TerminalColor, keyedJsonFormsRoundTrip) {
    const struct {
        TerminalColor color;
        const char* json;
    } cases[] = {
        {TerminalColor::defaultForeground(), R"({"defaultForeground":{}})"},
        {TerminalColor::defaultBackground(), R"({"defaultBackground":{}})"},
        {TerminalColor::ansi16(9), R"({"ansi16":{"_0":9}})"},
        {TerminalColor::ansi256(255), R"({"ansi256":{"_0":255}})"},
        {TerminalColor::rgb(255, 128, 0), R"({"rgb":{"_0":255,"_1":128,"_2":0}})"},
    };
    // SCOPED_TRACE labels each failure with the JSON text of the case that produced it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(json(c.color).dump(), c.json);
        EXPECT_EQ(json::parse(c.json).get<TerminalColor>(), c.color);
    }
}

// Only TerminalDecodingError is caught, so any other exception escapes and fails the test. A
// decode that succeeds fails it through ADD_FAILURE.
TEST(TerminalColor, decodingErrorsCarryTheirTexts) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"ansi16":{"_0":1},"rgb":{"_0":1,"_1":2,"_2":3}})",
         "Invalid number of keys found, expected one."},
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"ansi16":{}})", "No value associated with key \"_0\"."},
        {R"({"rgb":{"_0":1,"_1":2}})", "No value associated with key \"_2\"."},
        {R"({"purple":{}})", "No value associated with key \"purple\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            (void)json::parse(c.json).get<TerminalColor>();
            ADD_FAILURE() << "decoded";
        } catch (const TerminalDecodingError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // 256 is one past the ansi256 range of 0 to 255, so it counts as a decoding error. A string
    // where a number belongs is only required to throw some std::runtime_error, not that type in
    // particular.
    EXPECT_THROW((void)json::parse(R"({"ansi256":{"_0":256}})").get<TerminalColor>(),
                 TerminalDecodingError);
    EXPECT_THROW((void)json::parse(R"({"ansi256":{"_0":"1"}})").get<TerminalColor>(),
                 std::runtime_error);
}

TEST(TerminalCellAttributes, keyedJsonRequiresEveryKey) {
    TerminalCellAttributes a;
    a.fg = TerminalColor::ansi256(42);
    a.bg = TerminalColor::rgb(1, 2, 3);
    a.bold = true;
    a.inverse = true;
    const json encoded = a;
    // nlohmann::json keeps object keys sorted by default, which is why "bg" comes before "bold"
    // and "fg" comes after "dim" in the expected text.
    EXPECT_EQ(encoded.dump(),
              R"({"bg":{"rgb":{"_0":1,"_1":2,"_2":3}},"bold":true,"dim":false,)"
              R"("fg":{"ansi256":{"_0":42}},"inverse":true,"italic":false,"underline":false})");
    EXPECT_EQ(encoded.get<TerminalCellAttributes>(), a);

    json missing = encoded;
    // Removing any one key must fail decoding, and the error must name the key that was removed.
    missing.erase("italic");
    try {
        (void)missing.get<TerminalCellAttributes>();
        ADD_FAILURE() << "decoded";
    } catch (const TerminalDecodingError& error) {
        EXPECT_STREQ(error.what(), "No value associated with key \"italic\".");
    }
    json twoColours = encoded;
    // Adding "ansi16" beside the existing "ansi256" gives the fg object two keys. Nested colours
    // are held to the same one-key rule as top-level ones.
    twoColours["fg"]["ansi16"] = {{"_0", 1}};
    EXPECT_THROW((void)twoColours.get<TerminalCellAttributes>(), TerminalDecodingError);
}

TEST(TerminalCellAttributes, equalityAndHashCoverAllFields) {
    const TerminalCellAttributes base;
    EXPECT_EQ(base, TerminalCellAttributes::defaultAttributes());
    std::unordered_set<TerminalCellAttributes> seen{base};
    // Each of the 7 fields is changed alone. Every variant must differ from the default, and the
    // set must end with 8 distinct values (the base plus 7), so both equality and hashing see
    // every field.
    for (int field = 0; field < 7; ++field) {
        TerminalCellAttributes changed = base;
        switch (field) {
        case 0:
            changed.fg = TerminalColor::ansi16(0);
            break;
        case 1:
            changed.bg = TerminalColor::ansi16(0);
            break;
        case 2:
            changed.bold = true;
            break;
        case 3:
            changed.dim = true;
            break;
        case 4:
            changed.italic = true;
            break;
        case 5:
            changed.underline = true;
            break;
        default:
            changed.inverse = true;
            break;
        }
        EXPECT_NE(changed, base) << field;
        seen.insert(changed);
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST(TerminalCell, blankPrimaryScalarAndConstructors) {
    EXPECT_EQ(TerminalCell::blank(),
              TerminalCell(U' ', TerminalCellAttributes::defaultAttributes()));
    // A cell with an empty character string reads as a space when asked for its primary scalar.
    EXPECT_EQ(TerminalCell("", {}).primaryScalar(), U' ');
    EXPECT_EQ(TerminalCell(U'\u20AC', {}).character, "\u20AC");
    EXPECT_EQ(TerminalCell(U'\U0001F600', {}).primaryScalar(), U'\U0001F600');
    // For a cluster, the primary scalar is its first scalar, here 'e' rather than the combining
    // accent.
    EXPECT_EQ(TerminalCell("e\u0301", {}).primaryScalar(), U'e');
    TerminalCellAttributes bold;
    bold.bold = true;
    EXPECT_NE(TerminalCell(U'a', bold), TerminalCell(U'a', {}));
    // This only requires that these two particular cells hash differently. It does not require
    // hashes to be distinct in general.
    EXPECT_NE(std::hash<TerminalCell>{}(TerminalCell(U'a', {})),
              std::hash<TerminalCell>{}(TerminalCell(U'b', {})));
}

TEST(TerminalCursorStyle, rawValuesAreExactAndOrdered) {
    EXPECT_EQ(terminalCursorStyleFromRaw("underline"), TerminalCursorStyle::underline);
    // Raw values are matched exactly: a capitalised or empty name gives nullopt instead of a
    // style.
    EXPECT_EQ(terminalCursorStyleFromRaw("Underline"), std::nullopt);
    EXPECT_EQ(terminalCursorStyleFromRaw(""), std::nullopt);
    ASSERT_EQ(allTerminalCursorStyles().size(), 3u);
    EXPECT_EQ(allTerminalCursorStyles()[0], TerminalCursorStyle::block);
    EXPECT_EQ(allTerminalCursorStyles()[2], TerminalCursorStyle::underline);
    EXPECT_EQ(id(TerminalCursorStyle::bar), "bar");
    EXPECT_EQ(json(TerminalCursorStyle::bar).dump(), R"("bar")");
    EXPECT_EQ(json("block").get<TerminalCursorStyle>(), TerminalCursorStyle::block);
    // JSON decoding follows the same case-sensitive matching as terminalCursorStyleFromRaw, but it
    // throws where that function returns nullopt.
    EXPECT_THROW((void)json("Bar").get<TerminalCursorStyle>(), TerminalDecodingError);
}

TEST(TerminalSearchMatch, equalityCoversAllFields) {
    const TerminalSearchMatch a{1, 2, 3, "text"};
    EXPECT_EQ(a, (TerminalSearchMatch{1, 2, 3, "text"}));
    // Text is compared byte for byte, so a difference in case alone makes two matches unequal.
    EXPECT_NE(a, (TerminalSearchMatch{1, 2, 3, "Text"}));
    EXPECT_NE(a, (TerminalSearchMatch{1, 2, 4, "text"}));
}

} // namespace
} // namespace vornterm
