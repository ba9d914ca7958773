// The colour label of a saved host: eight cases with raw names and 0xRRGGBB colours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vornterm {

enum class SSHHostColorTag { indigo, cyan, emerald, amber, crimson, violet, coral, slate };

// Every case in declaration order.
inline constexpr std::array<SSHHostColorTag, 8> kAllSSHHostColorTags{
    SSHHostColorTag::indigo, SSHHostColorTag::cyan,    SSHHostColorTag::emerald,
    SSHHostColorTag::amber,  SSHHostColorTag::crimson, SSHHostColorTag::violet,
    SSHHostColorTag::coral,  SSHHostColorTag::slate};

// The persisted form and identity: the case name.
std::string_view rawValue(SSHHostColorTag tag);
std::uint32_t hexValue(SSHHostColorTag tag);
// Exact, case-sensitive match of a raw value; anything else yields nothing.
std::optional<SSHHostColorTag> sshHostColorTagFromRawValue(std::string_view raw);

} // namespace vornterm
