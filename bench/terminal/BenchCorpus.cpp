// Deterministic corpus generators for the terminal benchmarks.
#include "bench/terminal/BenchCorpus.h"

#include <array>
#include <string_view>

namespace vornterm::bench {
namespace {

// splitmix64: tiny, fast and defined bit for bit, so the corpora do not depend on the standard
// library's distributions.
class BenchRandom {
public:
    // The whole sequence depends only on the seed, so every corpus built with a given seed and
    // size is identical between runs.
    explicit BenchRandom(std::uint64_t seed)
        : m_state(seed) {}

    std::uint64_t next() {
        // The state advances by a fixed constant on each call, and two xor-shift-multiply rounds
        // plus a final xor-shift mix it into the returned value.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [lo, hi] (inclusive); the modulo bias is irrelevant here.
    int range(int lo, int hi) {
        // Needs hi >= lo; the span hi - lo + 1 is the number of outcomes, e.g. range('a', 'z') has
        // 26.
        return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }

    // True for `percent` of the 100 outcomes of range(0, 99), so 0 never fires and 100 always
    // does.
    bool chance(int percent) { return range(0, 99) < percent; }

private:
    std::uint64_t m_state;
};

constexpr std::array<std::string_view, 48> kWords = {
    "the",       "build",   "error",      "warning",    "src/main.cpp:42:7:",
    "note:",     "in",      "function",   "return",     "value",
    "of",        "type",    "int",        "const",      "std::vector<int>",
    "compiling", "linking", "[ 42%]",     "Building",   "CXX",
    "object",    "failed",  "passed",     "test",       "OK",
    "user",      "root",    "drwxr-xr-x", "-rw-r--r--", "4096",
    "Dec",       "12",      "21:58",      "README.md",  "cargo",
    "npm",       "install", "--save",     "GET",        "/api/v1/items",
    "200",       "0.042s",  "INFO",       "DEBUG",      "a",
    "to",        "from"};

void appendNumber(std::string& out, int value) {
    out += std::to_string(value);
}

std::string randomWord(BenchRandom& rng) {
    // In 70 % of calls a word from kWords, indexed 0 to 47; otherwise a random lowercase string of
    // 1 to 12 letters.
    if (rng.chance(70)) {
        return std::string(
            kWords[static_cast<std::size_t>(rng.range(0, static_cast<int>(kWords.size()) - 1))]);
    }
    std::string word;
    const int length = rng.range(1, 12);
    for (int i = 0; i < length; ++i) {
        word += static_cast<char>(rng.range('a', 'z'));
    }
    return word;
}

// Line lengths: mostly typical log lines, some empty, some wider than a 100-column screen so
// that deferred wrapping is exercised.
int randomLineLength(BenchRandom& rng) {
    // Of 100 picks, 0-4 give an empty line, 5-84 give 10 to 90 columns and 85-99 give 91 to 220.
    const int pick = rng.range(0, 99);
    if (pick < 5) {
        return 0;
    }
    if (pick < 85) {
        return rng.range(10, 90);
    }
    return rng.range(91, 220);
}

// One SGR sequence from a mix of every colour form and a few flags.
void appendRandomRendition(BenchRandom& rng, std::string& out) {
    out += "\x1b[";
    // Twelve equally likely outcomes; cases 5 and 6 share the semicolon direct-colour form, so it
    // comes up twice as often, and cases 7 and 8 use colon-separated sub-parameters.
    switch (rng.range(0, 11)) {
    case 0:
        appendNumber(out, rng.range(30, 37));
        break;
    case 1:
        appendNumber(out, rng.range(90, 97));
        break;
    case 2:
        out += "1;";
        appendNumber(out, rng.range(30, 37));
        out += ';';
        appendNumber(out, rng.range(40, 47));
        break;
    case 3:
        out += "38;5;";
        appendNumber(out, rng.range(0, 255));
        break;
    case 4:
        out += "48;5;";
        appendNumber(out, rng.range(0, 255));
        break;
    case 5:
    case 6:
        out += rng.chance(50) ? "38;2;" : "48;2;";
        appendNumber(out, rng.range(0, 255));
        out += ';';
        appendNumber(out, rng.range(0, 255));
        out += ';';
        appendNumber(out, rng.range(0, 255));
        break;
    case 7:
        out += "38:2::";
        appendNumber(out, rng.range(0, 255));
        out += ':';
        appendNumber(out, rng.range(0, 255));
        out += ':';
        appendNumber(out, rng.range(0, 255));
        break;
    case 8:
        out += "38:5:";
        appendNumber(out, rng.range(0, 255));
        break;
    case 9:
        out += '0';
        break;
    case 10:
        out += "39;49";
        break;
    default:
        // Case 11 either sets underline and reverse video or clears intensity, underline and
        // reverse video.
        out += rng.chance(50) ? "4;7" : "22;24;27";
        break;
    }
    out += 'm';
}

// Appends one line of words. When `colours` is given, a rendition change precedes most words;
// the words themselves come only from `words`, so the coloured corpus carries the same text.
void appendWordLine(BenchRandom& words, BenchRandom* colours, std::string& out) {
    // The length is drawn from `words` too, so both corpora consume that generator identically; it
    // counts text characters and spaces but no escape bytes, and the last word may overshoot it:
    // with length 10, "build " makes 6, "error" reaches 11 and gets no trailing space.
    const int length = randomLineLength(words);
    int written = 0;
    while (written < length) {
        if (colours != nullptr && colours->chance(80)) {
            appendRandomRendition(*colours, out);
        }
        const std::string word = randomWord(words);
        out += word;
        written += static_cast<int>(word.size());
        if (written < length) {
            out += ' ';
            ++written;
        }
    }
    if (colours != nullptr) {
        // Resets the rendition so no colour carries over into the next line.
        out += "\x1b[0m";
    }
    out += "\r\n";
}

std::vector<std::uint8_t> toBytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Encodes one scalar as UTF-8 by range, e.g. 0x03B1 is below 0x800 and becomes 0xCE 0xB1; no
// surrogate check is made, and none of the ranges fed in here contains surrogates.
void appendUtf8(std::string& out, char32_t scalar) {
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        out += static_cast<char>(0xC0 | (scalar >> 6));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += static_cast<char>(0xE0 | (scalar >> 12));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (scalar >> 18));
        out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    }
}

struct ScriptRange {
    char32_t first;
    char32_t last;
};

// Letters of many scripts: two-byte (Latin-1, Greek, Cyrillic, Hebrew, Arabic), three-byte
// (Devanagari, Thai, Hiragana, Han, Hangul) and four-byte (emoji, mathematical letters, Han
// extension B) UTF-8 sequences.
constexpr std::array<ScriptRange, 13> kScripts = {{{0x00C0, 0x00FF},
                                                   {0x03B1, 0x03C9},
                                                   {0x0430, 0x044F},
                                                   {0x05D0, 0x05EA},
                                                   {0x0627, 0x064A},
                                                   {0x0915, 0x0939},
                                                   {0x0E01, 0x0E2E},
                                                   {0x3041, 0x3096},
                                                   {0x4E00, 0x9FFF},
                                                   {0xAC00, 0xD7A3},
                                                   {0x1F600, 0x1F64F},
                                                   {0x1D400, 0x1D433},
                                                   {0x20000, 0x2A6DF}}};

// Text for one screen row of a full-screen program, at most `width` characters.
std::string fieldText(BenchRandom& rng, int width) {
    std::string text;
    // Appends words and spaces until there are at least `width` bytes, then cuts to exactly
    // `width`, possibly mid-word; width 0 gives an empty string. All words are ASCII, so bytes
    // equal columns.
    while (static_cast<int>(text.size()) < width) {
        text += randomWord(rng);
        text += ' ';
    }
    text.resize(static_cast<std::size_t>(width));
    return text;
}

// Cursor position with a 1-based row and column.
void appendCursorPosition(std::string& out, int row, int col) {
    out += "\x1b[";
    appendNumber(out, row);
    out += ';';
    appendNumber(out, col);
    out += 'H';
}

// The screen size the full-screen fragments assume.
constexpr int kScreenRows = 28;
constexpr int kScreenCols = 100;

// Every row rewritten, as after a screen switch or a window change.
void appendFullRedraw(BenchRandom& rng, std::string& out) {
    // Home and clear, then rows 1 to 27 with text of 0 to 100 columns; row 28 gets a reverse-video
    // status line of 99 columns.
    out += "\x1b[H\x1b[2J";
    for (int row = 1; row < kScreenRows; ++row) {
        appendCursorPosition(out, row, 1);
        if (rng.chance(40)) {
            appendRandomRendition(rng, out);
        }
        out += fieldText(rng, rng.range(0, kScreenCols));
        // Resets the rendition and erases to the end of the line, so a shorter row leaves no text
        // from the previous redraw.
        out += "\x1b[0m\x1b[K";
    }
    appendCursorPosition(out, kScreenRows, 1);
    out += "\x1b[7m";
    out += fieldText(rng, kScreenCols - 1);
    out += "\x1b[0m";
}

// A handful of fields updated in place, as a process monitor refreshes its numbers.
void appendPartialUpdate(BenchRandom& rng, std::string& out) {
    // Saves the cursor with ESC 7 and restores it at the end with ESC 8, so the updates leave the
    // cursor where it was.
    out += "\x1b"
           "7";
    for (int i = 0; i < 12; ++i) {
        // Columns stop at 80, so a field of at most 20 characters ends by column 99 and does not
        // wrap.
        appendCursorPosition(out, rng.range(1, kScreenRows), rng.range(1, kScreenCols - 20));
        appendRandomRendition(rng, out);
        out += fieldText(rng, rng.range(3, 20));
        out += "\x1b[0m";
        if (rng.chance(30)) {
            out += "\x1b[K";
        }
    }
    out += "\x1b"
           "8";
}

// Scrolling inside a region, both ways, with line and character insertion and deletion, as a
// pager or an editor scrolls its text between a header and a status line.
void appendRegionScroll(BenchRandom& rng, std::string& out) {
    // Sets the scroll region to rows 2 to 27 and parks the cursor on its bottom row, so each CR LF
    // below scrolls only the region up.
    out += "\x1b[2;";
    appendNumber(out, kScreenRows - 1);
    out += 'r';
    appendCursorPosition(out, kScreenRows - 1, 1);
    const int down = rng.range(3, 12);
    for (int i = 0; i < down; ++i) {
        out += "\r\n";
        out += fieldText(rng, rng.range(10, kScreenCols));
        out += "\x1b[K";
    }
    // At the top margin each reverse index (ESC M) scrolls the region down instead of moving the
    // cursor.
    appendCursorPosition(out, 2, 1);
    const int up = rng.range(3, 12);
    for (int i = 0; i < up; ++i) {
        out += "\x1bM\r";
        out += fieldText(rng, rng.range(10, kScreenCols));
        out += "\x1b[K";
    }
    appendCursorPosition(out, rng.range(3, 20), 1);
    // Inserts and deletes 1 to 4 lines around a 30-column line of text, all inside the region.
    out += "\x1b[";
    appendNumber(out, rng.range(1, 4));
    out += 'L';
    out += fieldText(rng, 30);
    out += "\x1b[";
    appendNumber(out, rng.range(1, 4));
    out += 'M';
    appendCursorPosition(out, rng.range(3, 26), rng.range(1, 80));
    // Inserts 4 blanks, writes 4 characters, then deletes 6, erases 8, erases to the start of the
    // line and scrolls the region 2 lines up or down.
    out += "\x1b[4@";
    out += fieldText(rng, 4);
    out += "\x1b[6P\x1b[8X\x1b[1K";
    out += rng.chance(50) ? "\x1b[2S" : "\x1b[2T";
    // Resets the margins to the full screen, so the next fragment is not confined to the region.
    out += "\x1b[r";
}

} // namespace

// Lines are appended until the size reaches the target, so the result is at least targetBytes long
// unless the target is 0; the reserve leaves room for the final line's overshoot.
BenchCorpus makePlainAsciiCorpus(std::size_t targetBytes) {
    BenchRandom words(0x5EED0001);
    std::string out;
    out.reserve(targetBytes + 512);
    while (out.size() < targetBytes) {
        appendWordLine(words, nullptr, out);
    }
    return {"ascii", "plain ASCII lines", toBytes(out)};
}

BenchCorpus makeColourCorpus(std::size_t targetBytes) {
    // Same word seed as the plain corpus: the text is identical, only the colours are added.
    BenchRandom words(0x5EED0001);
    BenchRandom colours(0x5EED0002);
    std::string out;
    out.reserve(targetBytes + 1024);
    while (out.size() < targetBytes) {
        appendWordLine(words, &colours, out);
    }
    return {"sgr", "same text, dense SGR (16/256/direct)", toBytes(out)};
}

BenchCorpus makeFullScreenCorpus(std::size_t targetBytes) {
    BenchRandom rng(0x5EED0003);
    std::string out;
    out.reserve(targetBytes + 16384);
    // Switches to the alternate screen and hides the cursor once, at the start only; the fragments
    // then follow in the proportions 3 redraw, 4 partial update, 3 region scroll out of 10.
    out += "\x1b[?1049h\x1b[?25l";
    while (out.size() < targetBytes) {
        const int pick = rng.range(0, 9);
        if (pick < 3) {
            appendFullRedraw(rng, out);
        } else if (pick < 7) {
            appendPartialUpdate(rng, out);
        } else {
            appendRegionScroll(rng, out);
        }
    }
    return {"tui", "full-screen redraws, regions, RI", toBytes(out)};
}

BenchCorpus makeMultilingualCorpus(std::size_t targetBytes) {
    BenchRandom rng(0x5EED0004);
    std::string out;
    out.reserve(targetBytes + 1024);
    while (out.size() < targetBytes) {
        // Each line mixes two scripts chosen per line, the first taking 60 % of the non-ASCII
        // runs; `written` counts characters and spaces, not bytes, so byte lengths vary with the
        // script.
        const int length = rng.range(10, 90);
        const ScriptRange first = kScripts[static_cast<std::size_t>(rng.range(0, 12))];
        const ScriptRange second = kScripts[static_cast<std::size_t>(rng.range(0, 12))];
        int written = 0;
        while (written < length) {
            if (rng.chance(20)) {
                const std::string word = randomWord(rng);
                out += word;
                written += static_cast<int>(word.size());
            } else {
                const ScriptRange script = rng.chance(60) ? first : second;
                const int letters = rng.range(2, 8);
                for (int i = 0; i < letters; ++i) {
                    appendUtf8(out,
                               static_cast<char32_t>(rng.range(static_cast<int>(script.first),
                                                               static_cast<int>(script.last))));
                }
                written += letters;
            }
            out += ' ';
            ++written;
        }
        out += "\r\n";
    }
    return {"utf8", "multilingual UTF-8 (2-4 bytes)", toBytes(out)};
}

BenchCorpus makeWideTextCorpus(std::size_t targetBytes) {
    BenchRandom rng(0x5EED0007);
    // Han, kana, Hangul, emoji and fullwidth punctuation: every one takes two columns.
    static constexpr std::array<ScriptRange, 8> kWide = {{{0x4E00, 0x9FFF},
                                                          {0x4E00, 0x9FFF},
                                                          {0x3041, 0x3096},
                                                          {0x30A1, 0x30FA},
                                                          {0xAC00, 0xD7A3},
                                                          {0x1F600, 0x1F64F},
                                                          {0x1F680, 0x1F6C5},
                                                          {0xFF01, 0xFF60}}};
    static constexpr std::array<std::string_view, 4> kLevels = {"INFO ", "DEBUG", "WARN ", "ERROR"};
    std::string out;
    out.reserve(targetBytes + 1024);
    int second = 0;
    while (out.size() < targetBytes) {
        // A log line: an ASCII time stamp and level, then wide words with ASCII among them;
        // some lines are wider than the screen, so wide characters wrap.
        ++second;
        out += '[';
        appendNumber(out, 10 + second / 3600 % 14);
        out += ':';
        appendNumber(out, 10 + second / 60 % 50);
        out += ':';
        appendNumber(out, 10 + second % 50);
        out += "] ";
        out += kLevels[static_cast<std::size_t>(rng.range(0, 3))];
        out += ' ';
        // 15 % of lines aim at 100 to 180 columns after the prefix, wider than a 100-column
        // screen.
        const int columns = rng.chance(15) ? rng.range(100, 180) : rng.range(10, 80);
        int written = 0;
        while (written < columns) {
            if (rng.chance(25)) {
                const std::string word = randomWord(rng);
                out += word;
                written += static_cast<int>(word.size());
            } else {
                // Picks one of the eight ranges evenly; Han appears twice in kWide, so 2 of 8
                // picks are Han.
                const ScriptRange script = kWide[static_cast<std::size_t>(
                    rng.range(0, static_cast<int>(kWide.size()) - 1))];
                const int letters = rng.range(1, 6);
                for (int i = 0; i < letters; ++i) {
                    appendUtf8(out,
                               static_cast<char32_t>(rng.range(static_cast<int>(script.first),
                                                               static_cast<int>(script.last))));
                }
                // Each wide letter counts as two columns, so the column target matches the screen
                // width the text takes.
                written += 2 * letters;
            }
            out += ' ';
            ++written;
        }
        out += "\r\n";
    }
    return {"wide", "CJK and emoji log lines (2 columns)", toBytes(out)};
}

BenchCorpus makeShortLinesCorpus(std::size_t targetBytes) {
    BenchRandom rng(0x5EED0005);
    std::string out;
    out.reserve(targetBytes + 64);
    int counter = 0;
    while (out.size() < targetBytes) {
        // Four equally likely kinds: a rising counter, "ok" with a number, a word, or an empty
        // line.
        switch (rng.range(0, 3)) {
        case 0:
            appendNumber(out, ++counter);
            break;
        case 1:
            out += "ok ";
            appendNumber(out, rng.range(0, 999));
            break;
        case 2:
            out += randomWord(rng);
            break;
        default:
            break; // an empty line
        }
        out += "\r\n";
    }
    return {"short", "short scrolling lines", toBytes(out)};
}

// Every corpus gets the same target and its own seed, so the corpora are independent of each other
// and of their order here.
std::vector<BenchCorpus> makeAllCorpora(std::size_t targetBytes) {
    std::vector<BenchCorpus> corpora;
    corpora.push_back(makePlainAsciiCorpus(targetBytes));
    corpora.push_back(makeColourCorpus(targetBytes));
    corpora.push_back(makeFullScreenCorpus(targetBytes));
    corpora.push_back(makeMultilingualCorpus(targetBytes));
    corpora.push_back(makeWideTextCorpus(targetBytes));
    corpora.push_back(makeShortLinesCorpus(targetBytes));
    return corpora;
}

std::vector<std::uint8_t> makeFullWidthLines(int count, int width, bool coloured) {
    BenchRandom rng(0x5EED0006);
    std::string out;
    // The reserve is an estimate: width plus CR LF per line, tripled when colour escapes are
    // added.
    out.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(width + 2) *
                (coloured ? 3 : 1));
    for (int line = 0; line < count; ++line) {
        for (int col = 0; col < width; ++col) {
            // A direct-colour foreground change before every 8th column, e.g. 13 per line at width
            // 100.
            if (coloured && col % 8 == 0) {
                out += "\x1b[38;2;";
                appendNumber(out, rng.range(0, 255));
                out += ';';
                appendNumber(out, rng.range(0, 255));
                out += ';';
                appendNumber(out, rng.range(0, 255));
                out += 'm';
            }
            out += static_cast<char>('!' + (line + col) % 94);
        }
        out += "\r\n";
    }
    if (coloured) {
        // One final reset after the last line in the coloured case.
        out += "\x1b[0m";
    }
    return toBytes(out);
}

} // namespace vornterm::bench
