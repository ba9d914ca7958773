// The recogniser on its own, through a recording sink: UTF-8 decoding, held-back tails, states.
#include "core/terminal/TerminalParser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vornterm {
namespace {

struct RecordingSink {
    std::vector<std::string> events;

    // Splits a run into one print event per byte, so a run handed over at once records the same as
    // characters handed over one by one; the whole-block and bytewise comparisons below depend on
    // this.
    void printAscii(const std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            print(p[i]);
        }
    }
    // The do-while records first before asking rest for more, so a run of a single character still
    // gives one event; rest.next(c) returning false ends the run.
    void printText(char32_t first, TerminalParser::Text& rest) {
        char32_t c = first;
        do {
            print(c);
        } while (rest.next(c));
    }
    // Re-encodes the character as UTF-8 so expectations can be written as ordinary string
    // literals; a replacement character records as kFFFD.
    void print(char32_t c) {
        std::string text;
        appendUtf8(text, c);
        events.push_back("print " + text);
    }
    // The control is recorded as its decimal value: a line feed gives "exec 10", BEL gives "exec
    // 7".
    void execute(char32_t c) { events.push_back("exec " + std::to_string(unsigned(c))); }
    // Only the low byte of the final is kept. In the "ESC ESC" case the final is ESC itself, so
    // the event carries that raw byte.
    void escDispatch(char32_t c) { events.push_back("esc " + std::string(1, char(c))); }
    // The text holds everything collected between the introducer and the final, including controls
    // met inside the sequence ("csi 1\r\n;2 H"). An empty text leaves two spaces, as in "csi  H".
    void csiDispatch(char32_t final, std::u32string_view text) {
        std::string collected;
        for (char32_t c : text) {
            appendUtf8(collected, c);
        }
        events.push_back("csi " + collected + " " + std::string(1, char(final)));
    }
    void oscDispatch(std::string_view text) { events.push_back("osc " + std::string(text)); }
};

// Every block goes to the same parser and sink in order, so a tail held back at the end of one
// block joins the next. Passing keep lets a test reuse that parser across calls and read its state
// afterwards; without it a local parser is used and dropped. Each call records into a fresh sink.
std::vector<std::string> parse(const std::vector<std::string>& blocks,
                               TerminalParser* keep = nullptr) {
    TerminalParser local;
    TerminalParser& parser = keep ? *keep : local;
    RecordingSink sink;
    for (const std::string& block : blocks) {
        // The string's bytes are viewed as unsigned bytes in place. The span covers block.size()
        // bytes, so bytes after a zero byte are fed too.
        parser.advance(
            sink, std::span(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()));
    }
    return sink.events;
}

// The event each replacement character is expected to record.
const std::string kFFFD = "print \xEF\xBF\xBD";

// As the cases expect, the byte that breaks a sequence is not swallowed but decoded on its own
// ("lead then ASCII" ends in "print ("). Bytes of a cut or forbidden prefix each become a
// replacement: "cut continuation" gives two before the A. A lead held at the end of a block is
// settled by the next block: in "held lead, bad second lead" E2 is replaced and C3 A9 then decodes
// whole. In "C1 prints" the decoded U+009B is printed, not taken as a control.
TEST(TerminalParser, decodesUtf8AndReplacesMalformedSequences) {
    const struct {
        const char* name;
        std::vector<std::string> blocks;
        std::vector<std::string> events;
    } cases[] = {
        {"euro sign", {"\xE2\x82\xAC"}, {"print \u20AC"}},
        {"four-byte", {"\xF0\x9F\x98\x80"}, {"print \U0001F600"}},
        {"cut continuation", {"\xE2\x82\x41"}, {kFFFD, kFFFD, "print A"}},
        {"overlong three-byte", {"\xE0\x80\x80"}, {kFFFD, kFFFD, kFFFD}},
        {"surrogate", {"\xED\xA0\x80"}, {kFFFD, kFFFD, kFFFD}},
        {"beyond U+10FFFF", {"\xF4\x90\x80\x80"}, {kFFFD, kFFFD, kFFFD, kFFFD}},
        {"lone FF", {"\xFF"}, {kFFFD}},
        {"C0 and C1 leads", {"\xC0\xAF\xC1"}, {kFFFD, kFFFD, kFFFD}},
        {"lead then ASCII", {"\xC3\x28"}, {kFFFD, "print ("}},
        {"split across blocks", {"\xE2\x82", "\xAC"}, {"print \u20AC"}},
        {"split after lead",
         {"a\xF0", "\x9F\x98\x80z"},
         {"print a", "print \U0001F600", "print z"}},
        {"held lead then bad byte", {"\xE2\x41", "b"}, {kFFFD, "print A", "print b"}},
        {"held lead, bad second lead", {"\xE2\xC3", "\xA9x"}, {kFFFD, "print \u00E9", "print x"}},
        {"C1 prints",
         {"\xC2\x9B"
          "1m"},
         {"print \u009B", "print 1", "print m"}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE labels any failure with the case name, since all cases run in one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.blocks), c.events);
    }
}

// Long text is decoded a window of bytes at a time; bytes fed one by one never are. Every
// sequence, valid or not, at every place in and across a window, must come out the same.
TEST(TerminalParser, longTextDecodesAsBytesFedOneByOne) {
    // Valid characters at the edges of each length, overlong forms, surrogates, values past the
    // range, stray continuations, cut sequences, controls and an escape sequence. Each one is
    // placed at many positions so that it falls inside, at the edge of and across the decoding
    // window.
    const std::string sequences[] = {
        "\xC2\x80",
        "\xDF\xBF",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xEF\xBF\xBF",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\xE0\x80\x80",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xC0\xAF",
        "\x80",
        "\xBF\xBF",
        "\xE2\x82",
        "\xE2\x82\xAC\xAC",
        "\xF0\x9F\x98",
        "\xC3\x28",
        "\xC2\x9B",
        "\x7F",
        "\r\n",
        "\x1b[31m",
        "\xFF\xFE",
    };
    // Mixed widths and lengths: ASCII, two-, three- and four-byte characters.
    std::string text;
    // The repeated unit is 12 bytes: "a ", a two-byte, a three-byte and a four-byte character,
    // then ".". The loop stops at 8 units, giving 96 bytes.
    while (text.size() < 90) {
        text += "a \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80.";
    }
    for (const std::string& sequence : sequences) {
        // Offsets 0 to 71 shift where the first copy of the sequence starts. Some of them cut a
        // character of text in two: offset 3 ends the prefix after the lead byte of the two-byte
        // character, so the sequence follows a dangling lead.
        for (std::size_t offset = 0; offset < 72; ++offset) {
            // The input opens with a two-byte character and holds the sequence twice: once after
            // the cut prefix and once after the full text. The final "z" makes any tail of the
            // second copy that was still held back resolve before the input ends.
            const std::string input =
                "\xCE\xB1" + text.substr(0, offset) + sequence + text + sequence + "z";
            // One block per byte: the path that never decodes a window.
            std::vector<std::string> bytewise;
            for (char byte : input) {
                bytewise.push_back(std::string(1, byte));
            }
            const auto whole = parse({input});
            if (whole != parse(bytewise)) {
                ADD_FAILURE() << "differs with the sequence at offset " << offset << ": "
                              << testing::PrintToString(sequence);
                // Stops at the first differing offset, so each sequence is reported once rather
                // than at every later offset.
                break;
            }
        }
    }
}

// "x" prints and the three bytes of an unfinished four-byte character stay held. The next block,
// fed to the same parser, completes the character. A held lead is then dropped by reset without
// any event.
TEST(TerminalParser, holdsBackAtMostThreeBytes) {
    TerminalParser parser;
    parse({"x\xF0\x9F\x98"}, &parser);
    EXPECT_EQ(parser.pendingByteCount(), 3u);
    // Each parse call records into its own sink, so the finished character shows up in this call's
    // events and not the first call's.
    EXPECT_EQ(parse({"\x80"}, &parser), std::vector<std::string>{"print \U0001F600"});
    EXPECT_EQ(parser.pendingByteCount(), 0u);
    parse({"\xE2"}, &parser);
    parser.reset();
    EXPECT_EQ(parser.pendingByteCount(), 0u);
}

// ESC inside a CSI drops it unfinished and starts a new escape, so "12" leaves no event. ESC ( B
// makes no event. A C0 control after an intermediate is executed. DCS appears as "esc P", its
// payload printed and "esc \". An OSC ends at BEL, at ST, or at an ESC that starts a new sequence,
// as in "osc ended by ESC [". A second BEL after an OSC is executed. DEL makes no event. A second
// ESC is the final of the first, so the 7 that follows prints.
TEST(TerminalParser, recognisesSequencesInEveryState) {
    const struct {
        const char* name;
        std::vector<std::string> blocks;
        std::vector<std::string> events;
    } cases[] = {
        {"csi with controls collected", {"\x1b[1\r\n;2H"}, {"csi 1\r\n;2 H"}},
        {"csi split", {"\x1b[3", "1m"}, {"csi 31 m"}},
        {"csi abandoned by ESC",
         {"\x1b[12\x1b"
          "7"},
         {"esc 7"}},
        {"charset designation", {"\x1b(Bx"}, {"print x"}},
        {"intermediate executes C0", {"\x1b(\n"}, {"exec 10"}},
        {"DCS is printed",
         {"\x1bP1$r\x1b\\"},
         {"esc P", "print 1", "print $", "print r", "esc \\"}},
        {"osc with BEL", {"\x1b]0;t\x07"}, {"osc 0;t"}},
        {"osc with ST", {"\x1b]2;t\x1b\\"}, {"osc 2;t"}},
        {"osc ended by ESC [", {"\x1b]0;t\x1b[H"}, {"osc 0;t", "csi  H"}},
        {"osc keeps BEL out", {"\x1b]0;a\x07\x07"}, {"osc 0;a", "exec 7"}},
        {"DEL ignored",
         {"a\x7f"
          "b"},
         {"print a", "print b"}},
        {"ESC ESC",
         {"\x1b\x1b"
          "7"},
         {"esc \x1b", "print 7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.blocks), c.events);
    }
}

// The 200 parameter digits are cut to 128 in the dispatched text, yet the sequence still ends at
// "m", so the "z" after it prints rather than being taken as part of the sequence.
TEST(TerminalParser, truncatesLongSequencesButEndsThemAtTheirFinalByte) {
    const std::string csi = "\x1b[" + std::string(200, '1') + "m" + "z";
    const auto events = parse({csi});
    // ASSERT ends the test before events[1] is read if fewer events came out.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "csi " + std::string(128, '1') + " m");
    EXPECT_EQ(events[1], "print z");

    // The OSC text is cut at 1024 bytes: "0;" plus 1022 t's. The BEL still ends it, and it is
    // dispatched once.
    const std::string osc = "\x1b]0;" + std::string(2000, 't') + "\x07";
    const auto oscEvents = parse({osc});
    ASSERT_EQ(oscEvents.size(), 1u);
    EXPECT_EQ(oscEvents[0], "osc 0;" + std::string(1022, 't'));
}

} // namespace
} // namespace vornterm

namespace vornterm {
namespace {

// Records a sequence found whole in a block the same way as a collected one.
struct WholeSequenceSink : RecordingSink {
    // Takes the same arguments as RecordingSink::csiDispatch, but as bytes, and formats them
    // identically, so either way of reporting a sequence gives the same string.
    void csiDispatchAscii(char final, std::string_view text) {
        events.push_back("csi " + std::string(text) + " " + std::string(1, final));
    }
};

// A single block into a WholeSequenceSink. parse uses RecordingSink, which has no
// csiDispatchAscii, so the test checks that the events come out the same whether or not the sink
// has that member.
std::vector<std::string> parseWhole(const std::string& bytes) {
    TerminalParser parser;
    WholeSequenceSink sink;
    parser.advance(sink,
                   std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return sink.events;
}

// Sequences read straight from the block and sequences collected across blocks give the same
// events, whatever the split; only parameter bytes may take the direct way.
TEST(TerminalParser, wholeSequencesMatchCollectedOnes) {
    // 128 digits fit the buffer and 129 do not. "\x1b[12" has no final, so neither route should
    // produce an event. An ESC abandons a CSI halfway. A two-byte character inside the parameters
    // is not a parameter byte.
    const std::string inputs[] = {
        "\x1b[31mred\x1b[0m",
        "a\x1b[1;2Hb\x1b[?25l\x1b[>c",
        "\x1b[ q\x1b[1 q", // intermediates: collected
        "\x1b[38:2::1:2:3m",
        "\x1b[" + std::string(128, '1') + "m",
        "\x1b[" + std::string(129, '1') + "m", // over the buffer: truncated
        "\x1b[12",                             // cut off by the end of the input
        "\x1b[1\x1b[2m",
        "\x1b[1\xC3\xA9m",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        std::vector<std::string> bytewise;
        for (char byte : input) {
            bytewise.push_back(std::string(1, byte));
        }
        // Bytewise feeding can only take the collected route; the whole block lets the direct
        // route be taken.
        EXPECT_EQ(parseWhole(input), parse(bytewise));
        EXPECT_EQ(parseWhole(input), parse({input}));
    }
}

// The word-at-a-time scans stop at the first byte outside their class wherever it falls.
TEST(TerminalParser, scansStopAtTheFirstByteOutsideTheClass) {
    // Stops just outside 0x20 to 0x7E: NUL, ESC, 0x1F, DEL and high-bit bytes.
    const std::uint8_t outsidePrintable[] = {0x00, 0x1B, 0x1F, 0x7F, 0x80, 0xC3, 0xFF};
    // Stops just outside 0x30 to 0x3F: 0x2F and 0x40 at its edges, space, "m", NUL, and 0xB0 and
    // 0xBF, which differ from digits and "?" only in the high bit.
    const std::uint8_t outsideParameters[] = {0x2F, 0x20, 0x40, 0x6D, 0x00, 0xB0, 0x3F + 0x80};
    // The lengths fall on each side of 8, 16 and 32 bytes, so a stop can land in a full word, in a
    // leftover tail, or nowhere.
    for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 31u, 32u, 40u}) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (std::uint8_t stop : outsidePrintable) {
                std::vector<std::uint8_t> bytes(length, 0x7E);
                // Every third byte is a space, so the run mixes the two edges of the printable
                // class.
                for (std::size_t k = 0; k < length; k += 3) {
                    bytes[k] = 0x20;
                }
                // When at equals length no stop is placed, and the expected result is the end
                // bound.
                if (at < length) {
                    bytes[at] = stop;
                }
                EXPECT_EQ(detail::printableAsciiEnd(bytes.data(), 0, length), at)
                    << "length " << length << " stop " << int(stop) << " at " << at;
            }
            for (std::uint8_t stop : outsideParameters) {
                std::vector<std::uint8_t> bytes(length, 0x3B);
                for (std::size_t k = 0; k < length; k += 2) {
                    // Digits cycle through 0x30 to 0x3F, covering ":", ";" and "<" to "?" as well
                    // as 0 to 9.
                    bytes[k] = std::uint8_t(0x30 + k % 16);
                }
                if (at < length) {
                    bytes[at] = stop;
                }
                EXPECT_EQ(detail::parameterBytesEnd(bytes.data(), 0, length), at)
                    << "length " << length << " stop " << int(stop) << " at " << at;
            }
        }
    }
}

} // namespace
} // namespace vornterm

namespace vornterm {
namespace {

// Records whole sequences of decimal numbers with the numbers as read, and other whole
// sequences as text.
struct NumbersSink : WholeSequenceSink {
    // joined has bit k set when parameter k follows a colon, and empty has bit k set when
    // parameter k had no digits. Both are printed in decimal.
    void csiDispatchNumbers(char final, std::string_view text,
                            const TerminalParser::Numbers& numbers) {
        std::string values;
        for (std::size_t k = 0; k < numbers.count; ++k) {
            values += (k ? "," : "") + std::to_string(numbers.values[k]);
        }
        events.push_back("numbers " + std::string(text) + " " + std::string(1, final) + " [" +
                         values + "] joined " + std::to_string(numbers.joined) + " empty " +
                         std::to_string(numbers.empty));
    }
};

// The numbers are read while the bytes are scanned, with a quicker way for short numbers that
// has room after them; both ways must read every form alike, and whatever they refuse goes on
// as text.
TEST(TerminalParser, readsDecimalParametersOfWholeSequences) {
    // One parameter more than the sixteen that are read as numbers.
    const std::string seventeen = "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17";
    // An empty numbers string means the sequence should arrive as text through csiDispatchAscii.
    // joined and empty default to 0.
    const struct {
        std::string text;
        std::string numbers; // empty: the sequence goes on as text
        std::uint32_t joined = 0;
        std::uint32_t empty = 0;
    } cases[] = {
        {"", "0", 0, 0b1},
        {"1;22;333", "1,22,333"},
        {"4444;55555", "4444,55555"},
        {"123456789", "123456789"},
        {"1234567890", ""},
        {"0001", "1"},
        {";5;", "0,5,0", 0, 0b101},
        {"38:2::1:2:3", "38,2,0,1,2,3", 0b111110, 0b100},
        {"4:3;1", "4,3,1", 0b10},
        {"1::", "1,0,0", 0b110, 0b110},
        {"1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"},
        {seventeen, ""},
        {"?25", ""},
        {"1<2", ""},
        {"12=", ""},
        {";", "0,0", 0, 0b11},
        {"1;;22", "1,0,22", 0, 0b10},
        {":7:", "0,7,0", 0b110, 0b101},
        {"999;1000", "999,1000"},
        {"100;20;3;0", "100,20,3,0"},
        {"1;2;3;4;5;6;7;8", "1,2,3,4,5,6,7,8"},
        {";;;;;;;;;;;;;;;", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", 0, 0xFFFF},
        {"38;2;255;128;0", "38,2,255,128,0"},
    };
    // For "38:2::1:2:3" the values are 38,2,0,1,2,3. Parameters 1 to 5 each follow a colon, so
    // joined is 0b111110 (62). Only parameter 2 is empty, so empty is 0b100 (4). Ten digits, a
    // seventeenth parameter, or a byte from "<" to "?" sends the sequence on as text.
    for (const auto& c : cases) {
        // At the end of the block, with room after it, and with room for reading sixteen bytes.
        for (const std::string& after :
             {std::string(), std::string("abcd"), std::string("abcdefghijklmnopq")}) {
            SCOPED_TRACE(c.text + after);
            TerminalParser parser;
            NumbersSink sink;
            // Each trailing letter prints after the H.
            const std::string bytes = "\x1b[" + c.text + "H" + after;
            parser.advance(
                sink, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            // ASSERT stops the test before events[0] is read from an empty list.
            ASSERT_FALSE(sink.events.empty());
            const std::string expected = c.numbers.empty()
                                             ? "csi " + c.text + " H"
                                             : "numbers " + c.text + " H [" + c.numbers +
                                                   "] joined " + std::to_string(c.joined) +
                                                   " empty " + std::to_string(c.empty);
            EXPECT_EQ(sink.events[0], expected);
            // One dispatch plus one print per trailing byte, which also shows that the H ended the
            // sequence exactly there.
            EXPECT_EQ(sink.events.size(), 1 + after.size());
        }
    }
}

} // namespace
} // namespace vornterm
