// Virtual key codes (the positions of a US keyboard) to X key symbols and their names.
#include "kit/hotkey/VornHotkeyKeyMap.h"

#include <array>

namespace vornkit::VornHotkeyKeyMap {

namespace {

// Each Entry pairs a virtual key code with its key symbol and name; lookups scan the table in
// order and stop at the first matching code.
struct Entry {
    std::uint32_t keyCode;
    Key key;
};

// Codes that have no row here, such as 10, 52 and everything from 54 to 95, make key() and
// portalTrigger() return nothing. The function-key rows follow key-code order, not F-number order.
constexpr std::array kKeys = {
    Entry{0, {0x61, "a"}},
    Entry{1, {0x73, "s"}},
    Entry{2, {0x64, "d"}},
    Entry{3, {0x66, "f"}},
    Entry{4, {0x68, "h"}},
    Entry{5, {0x67, "g"}},
    Entry{6, {0x7a, "z"}},
    Entry{7, {0x78, "x"}},
    Entry{8, {0x63, "c"}},
    Entry{9, {0x76, "v"}},
    Entry{11, {0x62, "b"}},
    Entry{12, {0x71, "q"}},
    Entry{13, {0x77, "w"}},
    Entry{14, {0x65, "e"}},
    Entry{15, {0x72, "r"}},
    Entry{16, {0x79, "y"}},
    Entry{17, {0x74, "t"}},
    Entry{18, {0x31, "1"}},
    Entry{19, {0x32, "2"}},
    Entry{20, {0x33, "3"}},
    Entry{21, {0x34, "4"}},
    Entry{22, {0x36, "6"}},
    Entry{23, {0x35, "5"}},
    Entry{24, {0x3d, "equal"}},
    Entry{25, {0x39, "9"}},
    Entry{26, {0x37, "7"}},
    Entry{27, {0x2d, "minus"}},
    Entry{28, {0x38, "8"}},
    Entry{29, {0x30, "0"}},
    Entry{30, {0x5d, "bracketright"}},
    Entry{31, {0x6f, "o"}},
    Entry{32, {0x75, "u"}},
    Entry{33, {0x5b, "bracketleft"}},
    Entry{34, {0x69, "i"}},
    Entry{35, {0x70, "p"}},
    Entry{36, {0xff0d, "Return"}},
    Entry{37, {0x6c, "l"}},
    Entry{38, {0x6a, "j"}},
    Entry{39, {0x27, "apostrophe"}},
    Entry{40, {0x6b, "k"}},
    Entry{41, {0x3b, "semicolon"}},
    Entry{42, {0x5c, "backslash"}},
    Entry{43, {0x2c, "comma"}},
    Entry{44, {0x2f, "slash"}},
    Entry{45, {0x6e, "n"}},
    Entry{46, {0x6d, "m"}},
    Entry{47, {0x2e, "period"}},
    Entry{48, {0xff09, "Tab"}},
    Entry{49, {0x20, "space"}},
    Entry{50, {0x60, "grave"}},
    Entry{51, {0xff08, "BackSpace"}},
    Entry{53, {0xff1b, "Escape"}},
    Entry{96, {0xffc2, "F5"}},
    Entry{97, {0xffc3, "F6"}},
    Entry{98, {0xffc4, "F7"}},
    Entry{99, {0xffc0, "F3"}},
    Entry{100, {0xffc5, "F8"}},
    Entry{101, {0xffc6, "F9"}},
    Entry{103, {0xffc8, "F11"}},
    Entry{109, {0xffc7, "F10"}},
    Entry{111, {0xffc9, "F12"}},
    Entry{115, {0xff50, "Home"}},
    Entry{116, {0xff55, "Prior"}},
    Entry{117, {0xffff, "Delete"}},
    Entry{118, {0xffc1, "F4"}},
    Entry{119, {0xff57, "End"}},
    Entry{120, {0xffbf, "F2"}},
    Entry{121, {0xff56, "Next"}},
    Entry{122, {0xffbe, "F1"}},
    Entry{123, {0xff51, "Left"}},
    Entry{124, {0xff53, "Right"}},
    Entry{125, {0xff54, "Down"}},
    Entry{126, {0xff52, "Up"}},
};

// Each Modifier row joins one descriptor bit to its core X modifier bit and to the word the portal
// uses for it.
struct Modifier {
    std::uint32_t carbon;
    std::uint16_t x11;
    std::string_view portalName;
};

// In the order the portal's trigger texts list them.
constexpr std::array kModifiers = {
    Modifier{VornHotkeyDescriptor::kControlModifier, kX11Control, "CTRL"},
    Modifier{VornHotkeyDescriptor::kOptionModifier, kX11Mod1, "ALT"},
    Modifier{VornHotkeyDescriptor::kShiftModifier, kX11Shift, "SHIFT"},
    Modifier{VornHotkeyDescriptor::kCommandModifier, kX11Mod4, "LOGO"},
};

// This is the union of the four descriptor bits. Any other bit makes x11Modifiers reject the whole
// mask rather than drop that bit quietly.
constexpr std::uint32_t kKnownModifiers =
    VornHotkeyDescriptor::kControlModifier | VornHotkeyDescriptor::kOptionModifier |
    VornHotkeyDescriptor::kShiftModifier | VornHotkeyDescriptor::kCommandModifier;

} // namespace

// This is a linear scan of about seventy rows. For example, code 40 finds the row named "k", and
// code 10 falls through to nothing.
std::optional<Key> key(std::uint32_t keyCode) {
    for (const Entry& entry : kKeys) {
        if (entry.keyCode == keyCode) {
            return entry.key;
        }
    }
    return std::nullopt;
}

// A mask of 0 is valid and gives 0, not nothing. Example: 256|512 (command+shift) gives
// kX11Mod4|kX11Shift = 64|1 = 65; adding 1024 makes the result nothing.
std::optional<std::uint16_t> x11Modifiers(std::uint32_t carbonModifiers) {
    if ((carbonModifiers & ~kKnownModifiers) != 0) {
        return std::nullopt;
    }
    std::uint16_t mask = 0;
    for (const Modifier& modifier : kModifiers) {
        if ((carbonModifiers & modifier.carbon) != 0) {
            mask |= modifier.x11;
        }
    }
    return mask;
}

// The x11Modifiers result serves only as a check for unknown bits and is then discarded. Prefixes
// are added in kModifiers order, so CTRL always precedes ALT, SHIFT and LOGO, whatever order the
// bits were set in. Example: studioToggle, 4096|2048 with code 40, gives "CTRL+" then "ALT+" then
// "k", which is "CTRL+ALT+k". A key with no modifiers gives its bare name.
std::optional<std::string> portalTrigger(const VornHotkeyDescriptor& descriptor) {
    const auto k = key(descriptor.keyCode);
    if (!k || !x11Modifiers(descriptor.carbonModifiers)) {
        return std::nullopt;
    }
    std::string trigger;
    for (const Modifier& modifier : kModifiers) {
        if ((descriptor.carbonModifiers & modifier.carbon) != 0) {
            trigger.append(modifier.portalName).push_back('+');
        }
    }
    trigger.append(k->name);
    return trigger;
}

} // namespace vornkit::VornHotkeyKeyMap
