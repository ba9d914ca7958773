// The cursor shape the user chooses; stored by its raw value.
#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace vornterm {

enum class TerminalCursorStyle { block, bar, underline };

inline constexpr std::array<TerminalCursorStyle, 3> kAllTerminalCursorStyles = {
    TerminalCursorStyle::block, TerminalCursorStyle::bar, TerminalCursorStyle::underline};

std::optional<TerminalCursorStyle> terminalCursorStyleFromRaw(std::string_view raw);
std::string_view rawValue(TerminalCursorStyle style);
// The identifier is the raw value.
inline std::string_view id(TerminalCursorStyle style) {
    return rawValue(style);
}
// Every case in declaration order.
inline constexpr const std::array<TerminalCursorStyle, 3>& allTerminalCursorStyles() {
    return kAllTerminalCursorStyles;
}

void to_json(nlohmann::json& json, const TerminalCursorStyle& style);
void from_json(const nlohmann::json& json, TerminalCursorStyle& style);

} // namespace vornterm
