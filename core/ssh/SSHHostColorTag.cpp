// Raw values and colours of SSHHostColorTag.
#include "core/ssh/SSHHostColorTag.h"

namespace vornterm {

std::string_view rawValue(SSHHostColorTag tag) {
    switch (tag) {
    case SSHHostColorTag::indigo:
        return "indigo";
    case SSHHostColorTag::cyan:
        return "cyan";
    case SSHHostColorTag::emerald:
        return "emerald";
    case SSHHostColorTag::amber:
        return "amber";
    case SSHHostColorTag::crimson:
        return "crimson";
    case SSHHostColorTag::violet:
        return "violet";
    case SSHHostColorTag::coral:
        return "coral";
    case SSHHostColorTag::slate:
        return "slate";
    }
    // Reached only for a value outside the declared cases, which then reads as "indigo", the first
    // case.
    return "indigo";
}

// Colours are plain 0xRRGGBB with no alpha byte; a value outside the declared cases gets the
// indigo colour below.
std::uint32_t hexValue(SSHHostColorTag tag) {
    switch (tag) {
    case SSHHostColorTag::indigo:
        return 0x7CA4FF;
    case SSHHostColorTag::cyan:
        return 0x38E8FF;
    case SSHHostColorTag::emerald:
        return 0x3EE6A8;
    case SSHHostColorTag::amber:
        return 0xFFB84D;
    case SSHHostColorTag::crimson:
        return 0xFF647C;
    case SSHHostColorTag::violet:
        return 0xA98BFF;
    case SSHHostColorTag::coral:
        return 0xF472D0;
    case SSHHostColorTag::slate:
        return 0x94A3B8;
    }
    return 0x7CA4FF;
}

// Compares against rawValue for each of the eight cases in order, so the spellings in rawValue are
// the only ones accepted: "indigo" yields indigo, while "Indigo" or " indigo" yields nothing.
std::optional<SSHHostColorTag> sshHostColorTagFromRawValue(std::string_view raw) {
    for (const auto tag : kAllSSHHostColorTags) {
        if (rawValue(tag) == raw) {
            return tag;
        }
    }
    return std::nullopt;
}

} // namespace vornterm
