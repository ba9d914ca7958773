// One entry of a menu the application supplies: a command, a separator or a nested menu.
#pragma once

#include "kit/text/VornLanguage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vornkit {

// Modifier masks of a key equivalent, in the encoding the menu descriptions are written in.
namespace VornKeyModifier {
inline constexpr std::uint32_t shift = 0x20000;
inline constexpr std::uint32_t control = 0x40000;
inline constexpr std::uint32_t option = 0x80000;
inline constexpr std::uint32_t command = 0x100000;
} // namespace VornKeyModifier

class VornMenuElement {
public:
    using TitleFunction = std::function<std::string()>;
    using Condition = std::function<bool()>;

    struct Item {
        TitleFunction title;
        std::string keyEquivalent;
        std::uint32_t modifiers = VornKeyModifier::command;
        Condition isEnabled;
        Condition isHidden;
        bool skipWhenEditingText = false;
        std::function<void()> action;
    };
    struct Divider {
        Condition isHidden;
    };
    struct Submenu {
        TitleFunction title;
        std::function<std::vector<VornMenuElement>()> items;
    };

    static VornMenuElement item(Item item) { return VornMenuElement(std::move(item)); }
    static VornMenuElement item(TitleFunction title, std::string keyEquivalent,
                                std::uint32_t modifiers, std::function<void()> action);
    static VornMenuElement divider(Condition isHidden = {}) {
        return VornMenuElement(Divider{std::move(isHidden)});
    }
    static VornMenuElement submenu(TitleFunction title,
                                   std::function<std::vector<VornMenuElement>()> items) {
        return VornMenuElement(Submenu{std::move(title), std::move(items)});
    }

    // "Language": the system entry, a separator and every language by English name, the stored
    // choice marked with "✓ ". `current` gives the language titles are written in.
    static VornMenuElement languageSubmenu(std::function<VornLanguage()> current,
                                           std::function<void(VornLanguage)> onSelect);

    const std::variant<Item, Divider, Submenu>& value() const { return m_value; }

private:
    template <class T>
    explicit VornMenuElement(T value)
        : m_value(std::move(value)) {}

    std::variant<Item, Divider, Submenu> m_value;
};

} // namespace vornkit
