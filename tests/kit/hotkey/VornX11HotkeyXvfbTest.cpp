// The X11 back end on a real X server: key grabs fired by xdotool (also with Num Lock on), a
// shortcut another client holds refused, and nothing fired once the grabs are gone.
#include "kit/hotkey/VornGlobalHotkeyManager.h"
#include "kit/qt/VornDesktopHotkeys.h"
#include "kit/qt/VornX11HotkeyBackend.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace vornkit::qt {
namespace {

bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

bool pressStudioShortcut() {
    return xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
}

class X11HotkeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            GTEST_SKIP() << "needs an X display and xdotool";
        }
        ASSERT_EQ(desktopHotkeyBackendName(), "x11");
        manager = std::make_unique<VornGlobalHotkeyManager>(makeDesktopHotkeyBackend(),
                                                            qtMainThreadPoster());
    }

    std::unique_ptr<VornGlobalHotkeyManager> manager;
    int presses = 0;
};

TEST_F(X11HotkeyTest, ShortcutFiresWithAndWithoutNumLockAndStopsAfterUnregisterAll) {
    const auto id =
        manager->registerHotkey(VornHotkeyDescriptor::studioToggle(), [this] { ++presses; });
    ASSERT_EQ(id, 1u);

    ASSERT_TRUE(pressStudioShortcut());
    EXPECT_TRUE(pumpUntil([this] { return presses == 1; }));

    // Num Lock on adds a modifier bit to every key event; the grab still has to match.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    ASSERT_TRUE(pressStudioShortcut());
    EXPECT_TRUE(pumpUntil([this] { return presses == 2; }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));

    // Other modifiers make another shortcut.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+k")}));
    pumpFor(200);
    EXPECT_EQ(presses, 2);

    manager->unregisterAll();
    ASSERT_TRUE(pressStudioShortcut());
    pumpFor(300);
    EXPECT_EQ(presses, 2);

    // The grab was really released: registering again works and numbering goes on.
    EXPECT_EQ(manager->registerHotkey(VornHotkeyDescriptor::studioToggle(), [this] { ++presses; }),
              2u);
    ASSERT_TRUE(pressStudioShortcut());
    EXPECT_TRUE(pumpUntil([this] { return presses == 3; }));
}

TEST_F(X11HotkeyTest, ShortcutHeldByAnotherClientIsRefusedAndLeavesNothingGrabbed) {
    // A second X client takes Ctrl+Alt+K first.
    int screenNumber = 0;
    xcb_connection_t* other = xcb_connect(nullptr, &screenNumber);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_keycode_t keycode = 0;
    {
        // 'k' sits at the same keycode for both clients; find it the simple way.
        const xcb_setup_t* setup = xcb_get_setup(other);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* reply = xcb_get_keyboard_mapping_reply(
            other, xcb_get_keyboard_mapping(other, setup->min_keycode, std::uint8_t(count)),
            nullptr);
        ASSERT_NE(reply, nullptr);
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
        for (int i = 0; i < count && keycode == 0; ++i) {
            if (symbols[i * reply->keysyms_per_keycode] == 0x6b) {
                keycode = xcb_keycode_t(setup->min_keycode + i);
            }
        }
        std::free(reply);
    }
    ASSERT_NE(keycode, 0);
    const std::uint16_t controlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    ASSERT_EQ(
        xcb_request_check(other, xcb_grab_key_checked(other, 0, root, controlAlt, keycode,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
        nullptr);

    EXPECT_EQ(manager->registerHotkey(VornHotkeyDescriptor::studioToggle(), [this] { ++presses; }),
              std::nullopt);
    ASSERT_TRUE(pressStudioShortcut());
    pumpFor(300);
    EXPECT_EQ(presses, 0);

    // Once the other client lets go, the next registration (number 2) succeeds: the refused one
    // left none of its lock variants behind to block it.
    xcb_disconnect(other);
    EXPECT_EQ(manager->registerHotkey(VornHotkeyDescriptor::studioToggle(), [this] { ++presses; }),
              2u);
    ASSERT_TRUE(pressStudioShortcut());
    EXPECT_TRUE(pumpUntil([this] { return presses == 1; }));
}

TEST_F(X11HotkeyTest, HeldKeyIsOnePressUntilReleased) {
    manager->registerHotkey(VornHotkeyDescriptor::studioToggle(), [this] { ++presses; });
    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+k")}));
    pumpFor(100);
    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("k")}));
    pumpFor(200);
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+k")}));
    pumpFor(100);
    EXPECT_EQ(presses, 1);
}

} // namespace
} // namespace vornkit::qt

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
