// Random generation, parsing and canonical text of TermUUID.
#include "core/ssh/TermUUID.h"

#include "core/ssh/TermDecodingError.h"

#include <cerrno>
#include <nlohmann/json.hpp>
#include <random>
#include <sys/random.h>

namespace vornterm {

namespace {

// 32 hexadecimal digits plus four dashes.
constexpr std::size_t kTextLength = 36;

// Dash offsets of the 8-4-4-4-12 layout.
bool isDashPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// getrandom may return fewer bytes than asked, so the loop keeps requesting the remainder; an
// interrupted call is retried, and any other error stops the loop.
void fillRandom(TermUUID::Bytes& bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            break;
        }
    }
    // The fallback rewrites all sixteen bytes, including any already filled; only the low byte of
    // each device() result is kept.
    if (filled < bytes.size()) {
        // Only reached where getrandom is unavailable; random_device reads the same kernel pool.
        std::random_device device;
        for (auto& byte : bytes) {
            byte = static_cast<std::uint8_t>(device());
        }
    }
}

} // namespace

TermUUID TermUUID::generate() {
    Bytes bytes{};
    fillRandom(bytes);
    // Keeps the low nibble and forces the high nibble to 4, e.g. 0xA7 becomes 0x47; below, the top
    // two bits become 10, e.g. 0xF3 becomes 0xB3.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return TermUUID(bytes);
}

std::optional<TermUUID> TermUUID::parse(std::string_view text) {
    if (text.size() != kTextLength) {
        return std::nullopt;
    }
    Bytes bytes{};
    std::size_t byteIndex = 0;
    // The index advances by two per digit pair and by one per dash, so the 32 digits fill exactly
    // the 16 bytes and text[i + 1] never passes the last character.
    for (std::size_t i = 0; i < kTextLength;) {
        if (isDashPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // E.g. "9F" gives 9 * 16 + 15 = 159.
        bytes[byteIndex++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return TermUUID(bytes);
}

std::string TermUUID::uuidString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kTextLength);
    // A dash goes before bytes 4, 6, 8 and 10, giving 8-4-4-4-12; digits are always upper-case, so
    // parsing lower-case text and printing it changes its case.
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(kDigits[m_bytes[i] >> 4]);
        text.push_back(kDigits[m_bytes[i] & 0x0F]);
    }
    return text;
}

void to_json(nlohmann::json& json, const TermUUID& uuid) {
    json = uuid.uuidString();
}

// Errors carry an empty path; the caller that knows the key supplies it.
void from_json(const nlohmann::json& json, TermUUID& uuid) {
    if (!json.is_string()) {
        throw TermDecodingError::wrongType({}, "UUID string");
    }
    const auto parsed = TermUUID::parse(json.get_ref<const std::string&>());
    if (!parsed) {
        throw TermDecodingError::invalidValue({}, json.get_ref<const std::string&>());
    }
    uuid = *parsed;
}

} // namespace vornterm

// Polynomial hash over the bytes; unsigned overflow wraps, e.g. leading bytes 1 then 2 give 1 *
// 131 + 2 = 133.
std::size_t
std::hash<vornterm::TermUUID>::operator()(const vornterm::TermUUID& uuid) const noexcept {
    std::size_t seed = 0;
    for (const auto byte : uuid.bytes()) {
        seed = seed * 131 + byte;
    }
    return seed;
}
