// The Linux form of a menu key equivalent.
#include "kit/shell/VornLinuxShortcut.h"

#include "kit/shell/VornMenuElement.h"

#include <cctype>

namespace vornkit {

// A single-character key is uppercased; longer keys stay as given. Any Command shortcut becomes
// Ctrl+Shift+key, and Alt is added only when another modifier accompanies Command and the key has
// a plain Command shortcut. For example, "t" with Command+Shift gives "Ctrl+Shift+T".
std::string vornLinuxShortcut(std::string_view key, std::uint32_t modifiers,
                              const std::set<std::string>& plainCommandKeys) {
    if (key.empty()) {
        return {};
    }
    std::string keyName(key);
    if (keyName.size() == 1) {
        keyName[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(keyName[0])));
    }
    using namespace VornKeyModifier;
    // With Command, the other modifiers appear in the text only through that Alt decision; without
    // Command, they are listed as Ctrl, Shift, Alt.
    const std::uint32_t others = modifiers & (shift | option | control);
    if (modifiers & command) {
        if (key == "," && others == 0) {
            return "Ctrl+,";
        }
        std::string text = "Ctrl+Shift+";
        if (others != 0 && plainCommandKeys.contains(std::string(key))) {
            text += "Alt+";
        }
        return text + keyName;
    }
    std::string text;
    if (modifiers & control) {
        text += "Ctrl+";
    }
    if (modifiers & shift) {
        text += "Shift+";
    }
    if (modifiers & option) {
        text += "Alt+";
    }
    return text + keyName;
}

} // namespace vornkit
