// A 128-bit identifier with random (version 4) generation and canonical upper-case text.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vornterm {

class TermUUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil identifier (all zero bits).
    TermUUID() = default;
    explicit TermUUID(const Bytes& bytes)
        : m_bytes(bytes) {}

    // A fresh random version 4 identifier from the kernel's random source.
    static TermUUID generate();

    // Accepts the 8-4-4-4-12 hexadecimal form in either letter case; anything else yields nothing.
    static std::optional<TermUUID> parse(std::string_view text);

    // Canonical text: 36 characters, upper-case hexadecimal, e.g.
    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string uuidString() const;

    const Bytes& bytes() const { return m_bytes; }

    friend bool operator==(const TermUUID&, const TermUUID&) = default;
    friend std::strong_ordering operator<=>(const TermUUID&, const TermUUID&) = default;

private:
    Bytes m_bytes{};
};

// Persisted as its canonical text; decoding throws TermDecodingError on anything else.
void to_json(nlohmann::json& json, const TermUUID& uuid);
void from_json(const nlohmann::json& json, TermUUID& uuid);

} // namespace vornterm

template <>
struct std::hash<vornterm::TermUUID> {
    std::size_t operator()(const vornterm::TermUUID& uuid) const noexcept;
};
