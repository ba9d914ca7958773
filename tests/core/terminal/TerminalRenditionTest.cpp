// Select graphic rendition as a pure function, and its effect on printed cells.
#include "core/terminal/TerminalRendition.h"

#include "TerminalTestSupport.h"

namespace vornterm {
namespace {

// Widens each char to one char32_t, so it is only meant for ASCII text.
std::u32string u32(std::string_view ascii) {
    return std::u32string(ascii.begin(), ascii.end());
}

// Builds attributes by editing defaults. The captureless lambdas in the cases convert to this
// function pointer.
TerminalCellAttributes make(void (*edit)(TerminalCellAttributes&)) {
    TerminalCellAttributes a;
    edit(a);
    return a;
}

// Each case starts from bold with foreground ansi16(2). Reading the expectations: empty text and
// "0" reset everything. "91" and "107" give bright colours 9 and 15. 256-colour and RGB values are
// clamped, so 300 becomes 255, -4 becomes 0 and 999 becomes 255. An incomplete colour drops the 38
// and applies what follows as plain codes: in "0;38;2;10;20" the 2 sets dim, and in "38;7;4" the 7
// and 4 set inverse and underline. A colon group that is not a colour, such as "4:3", resets. "+1"
// reads as 1. " 1" resets.
TEST(TerminalRendition, appliesCodes) {
    TerminalCellAttributes start;
    start.bold = true;
    start.fg = TerminalColor::ansi16(2);
    const struct {
        const char* text;
        TerminalCellAttributes expected;
    } cases[] = {
        {"", {}},
        {"0", {}},
        {"1;31", make([](auto& a) {
             a.bold = true;
             a.fg = TerminalColor::ansi16(1);
         })},
        {"91", make([](auto& a) {
             a.bold = true;
             a.fg = TerminalColor::ansi16(9);
         })},
        {"107", make([](auto& a) {
             a.bold = true;
             a.fg = TerminalColor::ansi16(2);
             a.bg = TerminalColor::ansi16(15);
         })},
        {"0;38;5;300", make([](auto& a) { a.fg = TerminalColor::ansi256(255); })},
        {"0;48;5;-4", make([](auto& a) { a.bg = TerminalColor::ansi256(0); })},
        {"0;38;2;255;128;0", make([](auto& a) { a.fg = TerminalColor::rgb(255, 128, 0); })},
        {"0;38:2::255:128:0", make([](auto& a) { a.fg = TerminalColor::rgb(255, 128, 0); })},
        {"0;38:2:255:128:0", make([](auto& a) { a.fg = TerminalColor::rgb(255, 128, 0); })},
        {"0;38:2:1:255:128:0:9", make([](auto& a) { a.fg = TerminalColor::rgb(255, 128, 0); })},
        {"0;48:5:17", make([](auto& a) { a.bg = TerminalColor::ansi256(17); })},
        {"0;38;2;999;-1;7", make([](auto& a) { a.fg = TerminalColor::rgb(255, 0, 7); })},
        {"0;38;2;10;20", make([](auto& a) { a.dim = true; })},
        {"38;5", make([](auto& a) {
             a.bold = true;
             a.fg = TerminalColor::ansi16(2);
         })},
        {"38;7;4", make([](auto& a) {
             a.bold = true;
             a.fg = TerminalColor::ansi16(2);
             a.inverse = true;
             a.underline = true;
         })},
        {"4:3", {}},
        {"38:2:1:2", {}},
        {";1", make([](auto& a) { a.bold = true; })},
        {"22", make([](auto& a) { a.fg = TerminalColor::ansi16(2); })},
        {"2;3;4;7;22;23;24;27;39;49", {}},
        {"5;6;8;9;21;25;53;x", {}},
        {"+1", make([](auto& a) {
             a.bold = true;
             a.fg = TerminalColor::ansi16(2);
         })},
        {" 1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(applyRendition(u32(c.text), start), c.expected);
    }
}

// An empty or non-numeric colour-space field after 38:2 is skipped. A trailing empty field or a
// colon group on another code flattens to a single 0. ";" gives two zero codes.
TEST(TerminalRendition, colonFormsFlattenToCodes) {
    EXPECT_EQ(renditionCodes(u32("38:2::1:2:3")), (std::vector<std::int64_t>{38, 2, 1, 2, 3}));
    EXPECT_EQ(renditionCodes(u32("38:5:9;1")), (std::vector<std::int64_t>{38, 5, 9, 1}));
    EXPECT_EQ(renditionCodes(u32("38:2:x:1:2:3")), (std::vector<std::int64_t>{38, 2, 1, 2, 3}));
    EXPECT_EQ(renditionCodes(u32("38:2:1:2:")), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(renditionCodes(u32("37:5:1")), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(renditionCodes(u32(";")), (std::vector<std::int64_t>{0, 0}));
}

// Plain digit text takes a quicker reader than signs, long numbers and other characters: both
// must read every piece the same way, also when the two kinds are mixed in one sequence.
TEST(TerminalRendition, quickAndGeneralReadersAgree) {
    const struct {
        const char* text;
        std::vector<std::int64_t> codes;
    } cases[] = {
        {"1;+2;3", {1, 2, 3}},
        {"9223372036854775807;4", {9223372036854775807, 4}},
        {"99999999999999999999;4", {0, 4}},
        {"123456789012345678", {123456789012345678}},
        {"38::5:1;1", {0, 1}},
        {"38:5:;1", {0, 1}},
        {"48:2:9:1:2:3:7:7", {48, 2, 1, 2, 3}},
        {"48:2:1:2:3", {48, 2, 1, 2, 3}},
        {"38:2:1:2:3;-1:5", {38, 2, 1, 2, 3, 0}},
        {"1;;38;5;300", {1, 0, 38, 5, 300}},
        {"1; 2", {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(renditionCodes(u32(c.text)), c.codes);
    }
}

// Rendition text found whole in the byte stream is read straight from the bytes, applied while
// it is read; split across blocks it goes through the collected text. Both must end the same.
TEST(TerminalRendition, byteAndCollectedTextAgree) {
    const char* texts[] = {
        "",
        "0",
        "1;31",
        "38;5;208",
        "48;2;1;2;3;4",
        "38;5",
        "38;2;1;2",
        "38;7;4",
        "38;5;999",
        "1;;4",
        ";",
        "38;5;1;48;5;2;7",
        "99999999999999999999;4",
        "123456789012345678;1",
        "38:2:1:2:3",
        "38::5:1;1",
        "1;+2",
        "22;24;27;39;49",
        "4:3",
        "38;2;300;-1;5",
        "38;48;5;3",
        "1234567;38;5;9",
        "12345678;4",
        "38;5;0000000255",
        "38:5:300",
        "48:2:9:1:2:3:7:7",
        "38:2:1:2:",
        "37:5:1",
        "38:5:9;1",
        "1;38:5",
        "38;38:5:1",
        "38:2::255:0:128;4",
        "58:2::1:2:3",
        "38:2:1:2:3:4",
        "48:5",
        "38:5:1:2;1",
        "38:2::1::3",
        "4;38:2:99999999999999999999:1:2",
        "38:2:1:2:3;48:5:7;1",
        "123456789;1",
        "1234567890;1",
        "38;5;1234",
        "38;2;1000;2000;255",
        "1;2;3;4;5;6;7;8;9;22;23;24;27;39;49;7",
        "1;2;3;4;5;6;7;8;9;22;23;24;27;39;49;7;4",
        "38:2:1:2:3:",
        "38::2:1:2:3",
        "1:2:3;4",
        ":",
        "4;",
        ";;",
        "0;107;97;3",
        "38;5;7:1",
        "48:2::1:2:3;38;5;100",
    };
    // Bold with 256-colour 17, the same state the sequence prefix below sets in the emulators.
    TerminalCellAttributes start;
    start.bold = true;
    start.fg = TerminalColor::ansi256(17);
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TerminalCellAttributes fromBytes = start;
        // Reads the text straight from its bytes and edits the attributes in place. The result
        // must match applyRendition on the widened text.
        applyRenditionInPlace(std::string_view(text), fromBytes);
        EXPECT_EQ(fromBytes, applyRendition(u32(text), start));

        ANSITerminalEmulator whole(3, 10, 0);
        ANSITerminalEmulator split(3, 10, 0);
        const std::string sequence = std::string("\x1b[1;38;5;17m\x1b[") + text + "m";
        whole.feed(sequence);
        for (char byte : sequence) {
            // One byte per feed forces the sequence through the collected text.
            split.feed(std::string_view(&byte, 1));
        }
        EXPECT_EQ(whole.currentAttributes(), split.currentAttributes());
        EXPECT_EQ(whole.currentAttributes(), fromBytes);

        // Followed by more bytes, short numbers take a quicker way.
        ANSITerminalEmulator roomy(3, 10, 0);
        roomy.feed(sequence + "abcd");
        EXPECT_EQ(roomy.currentAttributes(), fromBytes);
    }
}

TEST(TerminalRendition, printedCellsCarryTheRendition) {
    ANSITerminalEmulator emulator(3, 10, 0);
    // Cell a is inverse red. b is bold then cleared by 22. c is dim then cleared by 22. For d,
    // "4:3" flattens to a reset, giving default attributes.
    emulator.feed("\x1b[7;31ma\x1b[1m\x1b[22mb\x1b[2m\x1b[22mc\x1b[4:3md");
    const TerminalRow& row = emulator.gridRow(0);
    EXPECT_TRUE(row.attributes(0).inverse);
    EXPECT_EQ(row.attributes(0).fg, TerminalColor::ansi16(1)) << "colours are not swapped";
    EXPECT_EQ(row.attributes(0).bg, TerminalColor::defaultBackground());
    EXPECT_FALSE(row.attributes(1).bold);
    EXPECT_FALSE(row.attributes(2).dim);
    EXPECT_EQ(row.attributes(3), TerminalCellAttributes());
    // Split across blocks, the sequence still applies.
    emulator.feed("\x1b[3");
    emulator.feed("1m");
    // The foreground is red only if the split CSI was put back together; the previous rendition
    // was a reset.
    EXPECT_EQ(emulator.currentAttributes().fg, TerminalColor::ansi16(1));
}

} // namespace
} // namespace vornterm
