// Random (version 4) UUIDs in canonical upper-case text form.
#include "kit/log/VornUUID.h"

#include <array>
#include <cstdint>
#include <random>
#include <sys/random.h>

namespace vornkit {

std::string newUUIDString() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked for, so the loop continues from where it
    // stopped; any error or zero return ends it.
    while (filled < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    if (filled < bytes.size()) {
        // getrandom only fails on ancient kernels; fall back to the library's source.
        std::random_device device;
        // All sixteen bytes are refilled, not only the missing ones. Each draw keeps only its low
        // eight bits.
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(device());
        }
    }
    // The top nibble of byte 6 becomes 4 (the version), and the top two bits of byte 8 become 10
    // (the variant).
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);

    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 groups: 32 hex digits plus 4
        // dashes make the reserved 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0F]);
    }
    return text;
}

bool isCanonicalUUID(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Indexes 8, 13, 18 and 23 are where those dashes land in the text. The version and
        // variant digits are not checked.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return false;
            }
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace vornkit
