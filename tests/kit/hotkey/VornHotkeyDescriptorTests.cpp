// The descriptor's JSON form and its translation into X key symbols, masks and portal triggers.
#include "kit/hotkey/VornHotkeyDescriptor.h"
#include "kit/hotkey/VornHotkeyKeyMap.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace vornkit {
namespace {

// toJSON gives an object with exactly these two keys, and dump lists them in sorted order.
// Decoding the encoding returns an equal descriptor. The two combined flag constants are pinned to
// fixed values.
TEST(VornHotkeyDescriptor, StudioShortcutEncodesAsKeyCode40AndModifiers6144) {
    const VornHotkeyDescriptor studio = VornHotkeyDescriptor::studioToggle();
    EXPECT_EQ(studio.toJSON(), nlohmann::json::parse(R"({"keyCode":40,"carbonModifiers":6144})"));
    EXPECT_EQ(studio.toJSON().dump(), R"({"carbonModifiers":6144,"keyCode":40})");
    EXPECT_EQ(VornHotkeyDescriptor::fromJSON(studio.toJSON()), studio);
    EXPECT_EQ(VornHotkeyDescriptor::cmdShiftFlag, 768u);
    EXPECT_EQ(VornHotkeyDescriptor::cmdOptionFlag, 2304u);
}

// Extra keys are ignored, and 4294967295, the largest 32-bit unsigned value, is accepted.
// Rejected: -1, 4294967296, strings, fractions, null, a missing key and an array.
TEST(VornHotkeyDescriptor, DecodingNeedsBothKeysAsIntegersWithin32Bits) {
    struct Case {
        const char* json;
        bool decodes;
    };
    const Case cases[] = {
        {R"({"keyCode":40,"carbonModifiers":6144,"extra":true})", true},
        {R"({"keyCode":4294967295,"carbonModifiers":0})", true},
        {R"({"keyCode":40})", false},
        {R"({"carbonModifiers":6144})", false},
        {R"({})", false},
        {R"({"keyCode":"40","carbonModifiers":6144})", false},
        {R"({"keyCode":40.5,"carbonModifiers":6144})", false},
        {R"({"keyCode":-1,"carbonModifiers":6144})", false},
        {R"({"keyCode":4294967296,"carbonModifiers":6144})", false},
        {R"({"keyCode":40,"carbonModifiers":null})", false},
        {R"([40,6144])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(VornHotkeyDescriptor::fromJSON(nlohmann::json::parse(c.json)).has_value(),
                  c.decodes);
    }
}

// Equality and hashing take both fields and their order into account. The swapped {6144, 40} is a
// distinct element, so the four listed values hold three distinct descriptors.
TEST(VornHotkeyDescriptor, EqualityAndHashCoverBothFields) {
    const VornHotkeyDescriptor a{40, 6144};
    EXPECT_EQ(a, (VornHotkeyDescriptor{40, 6144}));
    EXPECT_NE(a, (VornHotkeyDescriptor{40, 4096}));
    EXPECT_NE(a, (VornHotkeyDescriptor{41, 6144}));
    const std::unordered_set<VornHotkeyDescriptor> set = {a, {40, 6144}, {40, 4096}, {6144, 40}};
    EXPECT_EQ(set.size(), 3u);
}

// Each case maps a key code to an X key symbol, a modifier set to an X mask, and both to a portal
// trigger. In the trigger the modifiers come before the key name, with CTRL before ALT and SHIFT
// or ALT before LOGO, as the cases show.
TEST(VornHotkeyKeyMap, TranslatesToX11AndPortalTerms) {
    using namespace VornHotkeyKeyMap;
    struct Case {
        VornHotkeyDescriptor descriptor;
        std::uint32_t keySym;
        std::uint16_t x11Mask;
        const char* trigger;
    };
    const Case cases[] = {
        {VornHotkeyDescriptor::studioToggle(), 0x6b, kX11Control | kX11Mod1, "CTRL+ALT+k"},
        {{0, VornHotkeyDescriptor::cmdShiftFlag}, 0x61, kX11Mod4 | kX11Shift, "SHIFT+LOGO+a"},
        {{29, 0}, 0x30, 0, "0"},
        {{36, VornHotkeyDescriptor::kControlModifier}, 0xff0d, kX11Control, "CTRL+Return"},
        {{122, VornHotkeyDescriptor::cmdOptionFlag}, 0xffbe, kX11Mod4 | kX11Mod1, "ALT+LOGO+F1"},
        {{126, VornHotkeyDescriptor::kShiftModifier}, 0xff52, kX11Shift, "SHIFT+Up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        // ASSERT stops the case here, so the next line never dereferences an empty result.
        ASSERT_TRUE(key(c.descriptor.keyCode));
        EXPECT_EQ(key(c.descriptor.keyCode)->keySym, c.keySym);
        EXPECT_EQ(x11Modifiers(c.descriptor.carbonModifiers), c.x11Mask);
        EXPECT_EQ(portalTrigger(c.descriptor), c.trigger);
    }
    // A code with no key and a mask with bits no desktop knows (caps lock 1024) translate to
    // nothing, so registering them fails instead of grabbing something else.
    EXPECT_FALSE(key(10));
    // Codes 10 and 200 map to no key.
    EXPECT_FALSE(key(200));
    EXPECT_FALSE(x11Modifiers(1024 | VornHotkeyDescriptor::kControlModifier));
    EXPECT_FALSE(portalTrigger({10, VornHotkeyDescriptor::kControlModifier}));
}

} // namespace
} // namespace vornkit
