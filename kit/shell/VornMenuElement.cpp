// Menu elements and the ready-made language submenu.
#include "kit/shell/VornMenuElement.h"

#include "kit/text/VornText.h"

namespace vornkit {

namespace {
// Prefixed to the title of the entry that reflects the stored choice.
constexpr std::string_view kCheckMark = "✓ ";
} // namespace

// Leaves isEnabled and isHidden empty and skipWhenEditingText false; only the title, key,
// modifiers and action come from the caller.
VornMenuElement VornMenuElement::item(TitleFunction title, std::string keyEquivalent,
                                      std::uint32_t modifiers, std::function<void()> action) {
    Item item;
    item.title = std::move(title);
    item.keyEquivalent = std::move(keyEquivalent);
    item.modifiers = modifiers;
    item.action = std::move(action);
    return VornMenuElement(std::move(item));
}

VornMenuElement VornMenuElement::languageSubmenu(std::function<VornLanguage()> current,
                                                 std::function<void(VornLanguage)> onSelect) {
    // Captures the language getter, so the title is rebuilt in the current language each time it
    // is asked for.
    auto menuTitle = [current] { return vornText("Language", "Dil", std::nullopt, current()); };
    // Builds a fresh element list on every call, so the check marks follow the preference as it is
    // stored at that moment.
    auto items = [current, onSelect] {
        std::vector<VornMenuElement> elements;
        elements.push_back(item(
            [current] {
                // Checked while the stored preference is "system", and also while it holds a code
                // that matches no language.
                std::string title =
                    VornLanguage::isFollowingSystem() ? std::string(kCheckMark) : std::string();
                title += vornText("System Language", "Sistem Dili", std::nullopt, current());
                title += " (";
                title += VornLanguage::systemResolved().nativeName();
                title += ")";
                return title;
            },
            "", 0,
            [onSelect] {
                // The stored preference stays "system"; the product only learns what it resolves
                // to.
                VornLanguage::applyFollowSystem([&] {
                    // onSelect may be empty; the entry still switches to following the system.
                    if (onSelect) {
                        onSelect(VornLanguage::systemResolved());
                    }
                });
            }));
        elements.push_back(divider());
        for (const VornLanguage language : VornLanguage::sortedCases()) {
            elements.push_back(item(
                [language] {
                    // Only an explicit stored choice is checked; while following the system no
                    // language row is checked, even the one the system resolves to.
                    const bool chosen =
                        !VornLanguage::isFollowingSystem() && VornLanguage::current() == language;
                    return (chosen ? std::string(kCheckMark) : std::string()) +
                           language.displayName();
                },
                "", 0,
                [language, onSelect] {
                    // The choice is stored and announced before onSelect runs.
                    VornLanguage::setCurrent(language);
                    if (onSelect) {
                        onSelect(language);
                    }
                }));
        }
        return elements;
    };
    return submenu(std::move(menuTitle), std::move(items));
}

} // namespace vornkit
