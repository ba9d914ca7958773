// Recognises the byte stream: UTF-8 decoding with held-back tails and the six-state escape
// sequence recogniser. It gives the sequences no meaning; a sink receives
//   printAscii(const std::uint8_t*, std::size_t)  a run of printable ASCII in ground state
//   print(char32_t)                                any other printable scalar in ground state
//   printText(char32_t, TerminalParser::Text&)     a printable scalar in ground state and the
//                                                  printable text after it, which the sink
//                                                  decodes as it goes
//   execute(char32_t)                              a C0 control in ground state (not ESC)
//   escDispatch(char32_t)                          the final character of ESC x
//   escDispatchIntermediate(char32_t, char32_t)    optional: ESC # x, ESC ( x and their kin
//   csiDispatch(char32_t, std::u32string_view)     CSI final byte and the collected text
//   csiDispatchAscii(char, std::string_view)       optional: the same for a sequence found whole
//                                                  in one block with parameter bytes only
//   csiDispatchNumbers(char, std::string_view, const TerminalParser::Numbers&)
//                                                  optional: the same for a whole sequence of
//                                                  decimal numbers separated by ';' or ':',
//                                                  with the numbers read
//   oscDispatch(std::string_view)                  a completed operating-system command
#pragma once

#include "core/terminal/TerminalCell.h"
#include "core/terminal/TerminalTextScan.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vornterm {

namespace detail {

// Byte classes over eight bytes at a time: a flag (bit 7) in every byte outside the class. The
// lowest flag is exact, which is all the scans below read.
constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

inline std::uint64_t loadWord(const std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Flags bytes that are not printable ASCII (0x20–0x7E).
inline std::uint64_t notPrintableAscii(std::uint64_t x) {
    const std::uint64_t below = (x - kEveryByte * 0x20) & ~x;
    const std::uint64_t del = x ^ (kEveryByte * 0x7F);
    const std::uint64_t isDel = (del - kEveryByte) & ~del;
    return (below | isDel | x) & (kEveryByte * 0x80);
}

// Flags bytes that are not control-sequence parameter bytes (0x30–0x3F).
inline std::uint64_t notParameterByte(std::uint64_t x) {
    const std::uint64_t high = (x ^ (kEveryByte * 0x30)) & (kEveryByte * 0xF0);
    return (high | ((high & (kEveryByte * 0x70)) + kEveryByte * 0x70)) & (kEveryByte * 0x80);
}

// The first index in [from, n) whose byte the classifier flags, or n.
template <std::uint64_t (*Flags)(std::uint64_t), bool (*Member)(std::uint8_t)>
std::size_t scanWhile(const std::uint8_t* p, std::size_t from, std::size_t n) {
    std::size_t j = from;
    for (; j + 8 <= n; j += 8) {
        const std::uint64_t flags = Flags(loadWord(p + j));
        if (flags != 0) {
            return j + std::size_t(__builtin_ctzll(flags) / 8);
        }
    }
    while (j < n && Member(p[j])) {
        ++j;
    }
    return j;
}

inline bool isPrintableAscii(std::uint8_t b) {
    return b >= 0x20 && b < 0x7F;
}
inline bool isParameterByte(std::uint8_t b) {
    return b >= 0x30 && b < 0x40;
}

#if defined(__SSE2__)
// Sixteen bytes at a time while sixteen may be read: words and parameter lists nearly always
// end in the first sixteen, so the loop is seldom left at a mispredicted place.
template <char kFirst, char kLast>
std::size_t rangeEnd16(const std::uint8_t* p, std::size_t& j, std::size_t n) {
    for (; n - j >= 16; j += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
        const __m128i inside = _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(char(kFirst - 1))),
                                             _mm_cmplt_epi8(b, _mm_set1_epi8(char(kLast + 1))));
        const unsigned outside = ~unsigned(_mm_movemask_epi8(inside)) & 0xFFFF;
        if (outside != 0) {
            return j + std::size_t(__builtin_ctz(outside));
        }
    }
    return n;
}
#endif

inline std::size_t printableAsciiEnd(const std::uint8_t* p, std::size_t from, std::size_t n) {
#if defined(__SSE2__)
    if (const std::size_t end = rangeEnd16<0x20, 0x7E>(p, from, n); end < n) {
        return end;
    }
#endif
    return scanWhile<notPrintableAscii, isPrintableAscii>(p, from, n);
}

inline std::size_t parameterBytesEnd(const std::uint8_t* p, std::size_t from, std::size_t n) {
#if defined(__SSE2__)
    if (const std::size_t end = rangeEnd16<0x30, 0x3F>(p, from, n); end < n) {
        return end;
    }
#endif
    return scanWhile<notParameterByte, isParameterByte>(p, from, n);
}

// Bytes of the sequence a byte starts within printable text: 1 for printable ASCII, 2 to 4 for
// a UTF-8 lead byte, 0 for a byte that ends the text (controls, DEL, continuation bytes, leads
// that start no valid sequence).
inline constexpr std::array<std::uint8_t, 256> kTextSequenceLength = [] {
    std::array<std::uint8_t, 256> lengths{};
    for (int b = 0x20; b < 0x7F; ++b) {
        lengths[std::size_t(b)] = 1;
    }
    for (int b = 0xC2; b <= 0xF4; ++b) {
        lengths[std::size_t(b)] = b <= 0xDF ? 2 : b <= 0xEF ? 3 : 4;
    }
    return lengths;
}();

// Decodes the character of `length` bytes at `q`, whose bytes after the first are known to be
// continuation bytes and of which four may be read. False when it is not printable text or not
// valid UTF-8 (a wrong length for its lead, overlong, a surrogate, beyond U+10FFFF). No branch
// depends on the length: text mixing scripts would mispredict it on nearly every character.
inline bool decodeTextCharacter(const std::uint8_t* q, std::size_t length, char32_t& scalar) {
    static constexpr std::uint32_t kPayload[5] = {0, 0x7F, 0x7FF, 0xFFFF, 0x1FFFFF};
    static constexpr std::uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    const bool expected = kTextSequenceLength[q[0]] == length; // also false past four bytes
    const std::size_t bounded = length < 4 ? length : 4;
    // The sequence's bytes, its first byte highest, in the low `bounded` bytes.
    const std::uint32_t bytes = (std::uint32_t(q[0]) << 24 | std::uint32_t(q[1]) << 16 |
                                 std::uint32_t(q[2]) << 8 | std::uint32_t(q[3])) >>
                                (8 * (4 - bounded));
    // Six bits of each continuation byte and the lead's bits above them; the payload mask drops
    // the lead's marker bits. An ASCII byte also keeps its bit 6, put back from a table rather
    // than by a choice the compiler would turn into a branch.
    static constexpr std::uint32_t kAsciiBit[5] = {0, 0x40, 0, 0, 0};
    const std::uint32_t c = (((bytes & 0x3F) | (bytes >> 2 & 0xFC0) | (bytes >> 4 & 0x3F000) |
                              (bytes >> 6 & 0x1C0000)) &
                             kPayload[bounded]) |
                            (bytes & kAsciiBit[bounded]);
    scalar = c;
    return expected & (c >= kSmallest[bounded]) & (c - 0xD800 >= 0x800) & (c <= 0x10FFFF);
}

// Decodes a character of `length` (1 to 4) bytes at `q` already known to be valid printable text,
// of which four bytes may be read.
inline char32_t decodeValidCharacter(const std::uint8_t* q, std::size_t length) {
    // The marker bits of a valid sequence are fixed by its length: clearing them leaves the
    // payload alone, which then only moves together.
    static constexpr std::uint32_t kMarkers[5] = {0, 0, 0xC080, 0xE08080, 0xF0808080};
    std::uint32_t word;
    std::memcpy(&word, q, sizeof word);
    const std::uint32_t payload =
        (__builtin_bswap32(word) >> (8 * (4 - length))) ^ kMarkers[length];
    return (payload & 0x7F) | (payload >> 2 & 0xFC0) | (payload >> 4 & 0x3F000) |
           (payload >> 6 & 0x1C0000);
}

} // namespace detail

class TerminalParser {
public:
    enum class State : std::uint8_t { ground, escape, escapeIntermediate, csi, osc, oscEscape };

    static constexpr int kMaxCsiChars = 128;
    static constexpr int kMaxOscChars = 1024;
    static constexpr char32_t kReplacement = 0xFFFD;
    // Whole sequences with more numbers, or a number with more digits, take the general way.
    static constexpr std::size_t kMaxDecimalParameters = 16;
    static constexpr std::size_t kMaxDecimalDigits = 9;

    // The numbers of a whole sequence of decimal numbers separated by ';' or ':' (the latter
    // joining sub-parameters to the number before them). An empty piece reads as 0.
    struct Numbers {
        std::array<std::uint32_t, kMaxDecimalParameters> values; // the first `count` are set
        std::size_t count = 0;
        std::uint32_t joined = 0; // bit k: values[k] follows a ':'
        std::uint32_t empty = 0;  // bit k: values[k] had no digits
    };

    // The printable text after a character in ground state, decoded one character at a time as
    // the sink asks for it, so that the sink settles each character while it is in hand. It
    // ends before the first byte that is not printable text (a control, an invalid sequence, one
    // cut off by the end of the block), which the parser takes up again.
    class Text {
    public:
        Text(const std::uint8_t* p, std::size_t from, std::size_t end)
            : m_block(p)
            , m_window(p + from)
            , m_end(p + end) {}

        // The next character, or false where the text ends.
        [[gnu::always_inline]] bool next(char32_t& c) {
            if (m_starts == 0) [[unlikely]] {
                return nextWindow(c);
            }
            const std::size_t to = std::size_t(__builtin_ctzll(m_starts));
            c = detail::decodeValidCharacter(m_window + m_at, to - m_at);
            m_at = to;
            m_starts &= m_starts - 1;
            return true;
        }
        // Where the text ended or the sink stopped asking, from the start of the block.
        std::size_t position() const { return std::size_t(m_window - m_block) + m_at; }

    private:
        [[gnu::always_inline]] bool nextWindow(char32_t& c);

        const std::uint8_t* m_block;
        const std::uint8_t* m_window; // m_starts' bit 0 is this byte
        const std::uint8_t* m_end;
        std::size_t m_at = 0; // the next character, from m_window
        // Where the characters after the next one start, within a 64-byte window whose last
        // character is read with the window after it: its length is not known yet.
        std::uint64_t m_starts = 0;
    };

    template <class Sink>
    void advance(Sink& sink, std::span<const std::uint8_t> bytes);

    // Back to ground with empty buffers and no held-back UTF-8 bytes.
    void reset() {
        m_state = State::ground;
        m_csiLength = 0;
        m_osc.clear();
        m_oscChars = 0;
        m_pendingLength = 0;
    }

    State state() const { return m_state; }
    std::size_t pendingByteCount() const { return m_pendingLength; }
    std::u32string_view csiBuffer() const { return {m_csi.data(), std::size_t(m_csiLength)}; }
    std::string_view oscBuffer() const { return m_osc; }

private:
    // The position of the final byte when the sequence starting at `from` (after ESC [) lies
    // whole in the block with parameter bytes only and fits the buffer; 0 otherwise. Such a
    // sequence needs neither the buffer nor the state machine.
    static std::size_t wholeControlSequence(const std::uint8_t* p, std::size_t from,
                                            std::size_t n) {
        const std::size_t limit = std::min(n, from + std::size_t(kMaxCsiChars) + 1);
        const std::size_t j = detail::parameterBytesEnd(p, from, limit);
        return j < limit && p[j] >= 0x40 && p[j] <= 0x7E ? j : 0;
    }
    // The same for a sequence of decimal numbers separated by ';' or ':', read into `numbers` as
    // the bytes are scanned, so that they are not read a second time.
    static std::size_t wholeDecimalSequence(const std::uint8_t* p, std::size_t from, std::size_t n,
                                            Numbers& numbers) {
        const std::size_t limit = std::min(n, from + std::size_t(kMaxCsiChars) + 1);
        std::size_t j = from;
        std::size_t k = 0;
        std::uint32_t joined = 0;
        std::uint32_t empty = 0;
        while (true) {
            const std::size_t start = j;
            std::uint32_t value = 0;
            bool general = true;
            if (j + 4 <= limit) {
                // Numbers of up to three digits, nearly all of them, without a bound check per
                // digit; the byte after them is inside the limit.
                general = false;
                const std::uint32_t d0 = std::uint32_t(p[j]) - std::uint32_t('0');
                if (d0 <= 9) {
                    const std::uint32_t d1 = std::uint32_t(p[j + 1]) - std::uint32_t('0');
                    value = d0;
                    ++j;
                    if (d1 <= 9) {
                        const std::uint32_t d2 = std::uint32_t(p[j + 1]) - std::uint32_t('0');
                        value = value * 10 + d1;
                        ++j;
                        if (d2 <= 9) {
                            value = value * 10 + d2;
                            ++j;
                            general = true; // perhaps more digits
                        }
                    }
                } else {
                    empty |= std::uint32_t(1) << k;
                }
            }
            if (general) {
                while (j < limit) {
                    const std::uint32_t digit = std::uint32_t(p[j]) - std::uint32_t('0');
                    if (digit > 9) {
                        break;
                    }
                    value = value * 10 + digit;
                    ++j;
                }
                if (j == limit || j - start > kMaxDecimalDigits) {
                    return 0;
                }
                if (j == start) {
                    empty |= std::uint32_t(1) << k;
                }
            }
            if (k == kMaxDecimalParameters) {
                return 0;
            }
            numbers.values[k] = value;
            ++k;
            if (p[j] == ';') {
                ++j;
            } else if (p[j] == ':') {
                joined |= std::uint32_t(1) << k;
                ++j;
            } else {
                break;
            }
        }
        if (p[j] < 0x40 || p[j] > 0x7E) {
            return 0;
        }
        numbers.count = k;
        numbers.joined = joined;
        numbers.empty = empty;
        return j;
    }
    template <class Sink>
    std::size_t run(Sink& sink, const std::uint8_t* p, std::size_t n, std::size_t stopAt);
    template <class Sink>
    void handle(Sink& sink, char32_t c);
    template <class Sink>
    void ground(Sink& sink, char32_t c);
    template <class Sink>
    void escape(Sink& sink, char32_t c);
    template <class Sink>
    void completeOsc(Sink& sink) {
        sink.oscDispatch(std::string_view(m_osc));
        m_osc.clear();
        m_oscChars = 0;
    }

    State m_state = State::ground;
    char32_t m_escIntermediate = 0; // the '(' of ESC ( 0, until its final character
    int m_csiLength = 0;
    std::array<char32_t, kMaxCsiChars> m_csi{};
    std::string m_osc;
    int m_oscChars = 0;
    std::array<std::uint8_t, 4> m_pending{};
    std::uint8_t m_pendingLength = 0;
};

template <class Sink>
void TerminalParser::advance(Sink& sink, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    if (n == 0) {
        return;
    }
    std::size_t start = 0;
    if (m_pendingLength > 0) {
        // Complete the held-back sequence from the head of this block. Decoding may re-examine
        // the bytes after a bad lead, so the joined buffer carries a few block bytes more than
        // the longest sequence needs; decoding leaves it as soon as it has passed the held bytes.
        std::array<std::uint8_t, 8> joined{};
        const std::size_t held = m_pendingLength;
        std::copy_n(m_pending.begin(), held, joined.begin());
        const std::size_t borrowed = std::min<std::size_t>(n, 4);
        std::copy_n(p, borrowed, joined.begin() + std::ptrdiff_t(held));
        m_pendingLength = 0;
        const std::size_t stopped = run(sink, joined.data(), held + borrowed, held);
        start = stopped - held;
    }
    if (start < n) {
        run(sink, p + start, n - start, n - start);
    }
}

template <class Sink>
std::size_t TerminalParser::run(Sink& sink, const std::uint8_t* p, std::size_t n,
                                std::size_t stopAt) {
    std::size_t i = 0;
    while (i < stopAt && i < n) {
        const std::uint8_t b = p[i];
        if (b < 0x80) {
            if (m_state == State::ground && b >= 0x20 && b != 0x7F) {
                // Fast path: a run of printable ASCII goes to the sink in one call.
                const std::size_t j = detail::printableAsciiEnd(p, i + 1, n);
                sink.printAscii(p + i, j - i);
                i = j;
                continue;
            }
            if (m_state == State::ground && b != 0x1B) {
                // CR, LF and the other C0 controls between printable runs.
                if (b < 0x20) {
                    sink.execute(b);
                }
                ++i; // DEL is ignored
                continue;
            }
            if (b == 0x1B && m_state == State::ground && i + 1 < n && p[i + 1] == 0x5B) {
                // ESC [ in one step: the most common way into a control sequence.
                if constexpr (requires {
                                  sink.csiDispatchNumbers('m', std::string_view(), Numbers());
                              }) {
                    Numbers numbers;
                    const std::size_t end = wholeDecimalSequence(p, i + 2, n, numbers);
                    if (end != 0) {
                        sink.csiDispatchNumbers(
                            char(p[end]),
                            std::string_view(reinterpret_cast<const char*>(p + i + 2),
                                             end - (i + 2)),
                            numbers);
                        i = end + 1;
                        continue;
                    }
                }
                if constexpr (requires { sink.csiDispatchAscii('m', std::string_view()); }) {
                    const std::size_t end = wholeControlSequence(p, i + 2, n);
                    if (end != 0) {
                        sink.csiDispatchAscii(
                            char(p[end]), std::string_view(reinterpret_cast<const char*>(p + i + 2),
                                                           end - (i + 2)));
                        i = end + 1;
                        continue;
                    }
                }
                m_csiLength = 0;
                m_state = State::csi;
                i += 2;
                continue;
            }
            if (m_state == State::csi && b >= 0x20 && b < 0x40) {
                // Parameter and intermediate bytes of a control sequence, collected in one loop,
                // and the final byte right after them.
                std::size_t j = i;
                int length = m_csiLength;
                while (j < n && p[j] >= 0x20 && p[j] < 0x40) {
                    if (length < kMaxCsiChars) {
                        m_csi[std::size_t(length++)] = p[j];
                    }
                    ++j;
                }
                m_csiLength = length;
                if (j < n && p[j] >= 0x40 && p[j] <= 0x7E) {
                    m_state = State::ground;
                    sink.csiDispatch(char32_t(p[j]), csiBuffer());
                    m_csiLength = 0;
                    ++j;
                }
                i = j;
                continue;
            }
            handle(sink, b);
            ++i;
            continue;
        }
        std::size_t length = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
        } else {
            handle(sink, kReplacement);
            ++i;
            continue;
        }
        if (n - i < length) {
            // The sequence is cut off by the end of the block: keep its bytes for the next one.
            for (std::size_t k = i; k < n; ++k) {
                m_pending[m_pendingLength++] = p[k];
            }
            return n;
        }
        std::size_t k = 1;
        while (k < length && (p[i + k] & 0xC0) == 0x80) {
            ++k;
        }
        if (k < length) {
            handle(sink, kReplacement);
            ++i;
            continue;
        }
        const std::uint8_t b1 = p[i + 1];
        const std::uint8_t low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
        const std::uint8_t high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
        if (b1 < low || b1 > high) {
            // Overlong form, surrogate or beyond U+10FFFF: one replacement per byte.
            for (std::size_t r = 0; r < length; ++r) {
                handle(sink, kReplacement);
            }
            i += length;
            continue;
        }
        char32_t c = b & (0x7F >> length);
        for (std::size_t r = 1; r < length; ++r) {
            c = (c << 6) | (p[i + r] & 0x3F);
        }
        i += length;
        if (m_state != State::ground) {
            handle(sink, c);
            continue;
        }
        // Ground state: this character and the printable text after it go to the sink together.
        // A character completed from held-back bytes goes alone: the rest of the joined buffer
        // is the next block's, which the caller feeds next.
        Text text(p, i, stopAt == n ? n : i);
        sink.printText(c, text);
        i = text.position();
    }
    return i;
}

// Decodes 64 bytes at a time: the characters of a window are found and checked from its bytes
// at once, so decoding one does not wait for the length of the one before it, and no branch
// depends on the length. Near the end of the block, or at a fault, one character at a time.
inline bool TerminalParser::Text::nextWindow(char32_t& c) {
    m_window += m_at;
    m_at = 0;
#if defined(__SSE2__)
    // The decoder reads up to four bytes from where a character starts.
    if (std::size_t(m_end - m_window) >= detail::kTextWindow + 4) {
        const std::uint64_t starts = detail::validCharacterStarts(m_window);
        const std::uint64_t after = starts & (starts - 1);
        if ((starts & 1) != 0 && after != 0) {
            const std::size_t to = std::size_t(__builtin_ctzll(after));
            c = detail::decodeValidCharacter(m_window, to);
            m_at = to;
            m_starts = after & (after - 1);
            return true;
        }
    }
#endif
    if (m_window >= m_end) {
        return false;
    }
    const std::size_t length = detail::kTextSequenceLength[m_window[0]];
    if (length == 0 || std::size_t(m_end - m_window) < length) {
        return false;
    }
    std::array<std::uint8_t, 4> bytes{};
    std::copy_n(m_window, length, bytes.begin());
    for (std::size_t k = 1; k < length; ++k) {
        if ((bytes[k] & 0xC0) != 0x80) {
            return false;
        }
    }
    if (!detail::decodeTextCharacter(bytes.data(), length, c)) {
        return false;
    }
    m_at = length; // m_starts stays empty: the next character is found the same way
    return true;
}

template <class Sink>
void TerminalParser::handle(Sink& sink, char32_t c) {
    switch (m_state) {
    case State::ground:
        ground(sink, c);
        return;
    case State::escape:
        escape(sink, c);
        return;
    case State::escapeIntermediate:
        if (c >= 0x30 && c <= 0x7E) {
            m_state = State::ground;
            if constexpr (requires { sink.escDispatchIntermediate(U'(', U'0'); }) {
                sink.escDispatchIntermediate(m_escIntermediate, c);
            }
        } else if (c < 0x20) {
            m_state = State::ground;
            ground(sink, c);
        }
        return;
    case State::csi:
        if (c == 0x1B) {
            m_state = State::escape;
        } else if (c >= 0x40 && c <= 0x7E) {
            m_state = State::ground;
            sink.csiDispatch(c, csiBuffer());
            m_csiLength = 0;
        } else if (m_csiLength < kMaxCsiChars) {
            m_csi[std::size_t(m_csiLength++)] = c;
        }
        return;
    case State::osc:
        if (c == 0x1B) {
            m_state = State::oscEscape;
        } else if (c == 0x07) {
            m_state = State::ground;
            completeOsc(sink);
        } else if (m_oscChars < kMaxOscChars) {
            appendUtf8(m_osc, c);
            ++m_oscChars;
        }
        return;
    case State::oscEscape:
        completeOsc(sink);
        if (c == 0x5C) {
            m_state = State::ground;
        } else {
            m_state = State::escape;
            escape(sink, c);
        }
        return;
    }
}

template <class Sink>
void TerminalParser::ground(Sink& sink, char32_t c) {
    if (c == 0x1B) {
        m_state = State::escape;
    } else if (c < 0x20) {
        sink.execute(c);
    } else if (c != 0x7F) {
        sink.print(c);
    }
}

template <class Sink>
void TerminalParser::escape(Sink& sink, char32_t c) {
    m_state = State::ground;
    switch (c) {
    case U'#':
    case U'(':
    case U')':
    case U'*':
    case U'+':
        m_escIntermediate = c;
        m_state = State::escapeIntermediate;
        return;
    case U'[':
        m_csiLength = 0;
        m_state = State::csi;
        return;
    case U']':
        m_osc.clear();
        m_oscChars = 0;
        m_state = State::osc;
        return;
    default:
        sink.escDispatch(c);
        return;
    }
}

} // namespace vornterm
