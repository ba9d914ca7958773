// A symbolic cell colour: one of the two defaults, a 16- or 256-colour index, or direct RGB.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>

namespace vornterm {

class TerminalColor {
public:
    enum class Kind : std::uint8_t { defaultForeground, defaultBackground, ansi16, ansi256, rgb };

    constexpr TerminalColor() = default;

    static constexpr TerminalColor defaultForeground() {
        return {Kind::defaultForeground, 0, 0, 0};
    }
    static constexpr TerminalColor defaultBackground() {
        return {Kind::defaultBackground, 0, 0, 0};
    }
    static constexpr TerminalColor ansi16(std::uint8_t index) {
        return {Kind::ansi16, index, 0, 0};
    }
    static constexpr TerminalColor ansi256(std::uint8_t index) {
        return {Kind::ansi256, index, 0, 0};
    }
    static constexpr TerminalColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return {Kind::rgb, r, g, b};
    }

    constexpr Kind kind() const { return m_kind; }
    // The palette index of ansi16 and ansi256; 0 for the other kinds.
    constexpr std::uint8_t index() const {
        return (m_kind == Kind::ansi16 || m_kind == Kind::ansi256) ? m_a : 0;
    }
    constexpr std::uint8_t red() const { return m_kind == Kind::rgb ? m_a : 0; }
    constexpr std::uint8_t green() const { return m_kind == Kind::rgb ? m_b : 0; }
    constexpr std::uint8_t blue() const { return m_kind == Kind::rgb ? m_c : 0; }

    // Unused payload bytes are always zero, so comparing all four bytes compares case and payload.
    friend constexpr bool operator==(const TerminalColor& a, const TerminalColor& b) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    }

    std::size_t hashValue() const {
        return std::hash<std::uint32_t>{}(std::uint32_t(m_kind) | (std::uint32_t(m_a) << 8) |
                                          (std::uint32_t(m_b) << 16) | (std::uint32_t(m_c) << 24));
    }

private:
    constexpr TerminalColor(Kind kind, std::uint8_t a, std::uint8_t b, std::uint8_t c)
        : m_kind(kind)
        , m_a(a)
        , m_b(b)
        , m_c(c) {}

    Kind m_kind = Kind::defaultForeground;
    std::uint8_t m_a = 0;
    std::uint8_t m_b = 0;
    std::uint8_t m_c = 0;
};

static_assert(sizeof(TerminalColor) == 4);

// Keyed form: {"ansi256": {"_0": 42}}, {"defaultForeground": {}}, {"rgb": {"_0": r, "_1": g, "_2":
// b}}.
void to_json(nlohmann::json& json, const TerminalColor& color);
void from_json(const nlohmann::json& json, TerminalColor& color);

} // namespace vornterm

template <>
struct std::hash<vornterm::TerminalColor> {
    std::size_t operator()(const vornterm::TerminalColor& c) const noexcept {
        return c.hashValue();
    }
};
