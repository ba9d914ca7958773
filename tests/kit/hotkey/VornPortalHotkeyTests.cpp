// The global-shortcuts portal back end against a stand-in portal on a private session bus:
// binding and presses, a portal that never answers, a refusal and no portal at all.
#include "kit/hotkey/VornGlobalHotkeyManager.h"
#include "kit/qt/VornDesktopHotkeys.h"
#include "kit/qt/VornPortalHotkeyBackend.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace vornkit::qt {
namespace {

// Tests the portal hotkey back end through VornGlobalHotkeyManager against a helper portal process
// started for each test on the session bus; the tests also call that process directly to read
// triggers and inject presses. Each test starts the helper in a mode, builds the manager with a
// reply deadline, registers the studio toggle and waits with pumpUntil. pumpUntil runs the Qt
// event loop in 20 ms slices with 2 ms sleeps until its condition holds or the timeout (5000 ms by
// default) passes. Teardown drops the manager before killing the helper, then waits for the portal
// name to leave the bus.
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

// Bus name of the desktop portal. The helper claims it, and both startPortal and TearDown poll its
// registration to order one test after another.
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

class PortalHotkeyTest : public ::testing::Test {
protected:
    // Without a session bus neither the helper nor the back end can connect, so every test is
    // skipped rather than failed.
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "needs a session bus";
        }
    }
    void TearDown() override {
        // The manager, and the back end it owns, is destroyed while the helper still runs, so any
        // unregistering it does still reaches a live portal. The backend pointer dangles from here
        // on.
        manager.reset();
        if (m_fake.state() != QProcess::NotRunning) {
            m_fake.kill();
            m_fake.waitForFinished(2000);
        }
        // Waiting for the name to drop keeps the next startPortal check from passing on the old
        // owner. The result is ignored: a name that lingers past 5 s only lets teardown move on.
        pumpUntil([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal);
        });
    }

    // mode is the helper's only argument and picks its behaviour: bind, silent or refuse in these
    // tests. ASSERT_TRUE in a void helper returns only from this function; the failure is still
    // recorded.
    void startPortal(const char* mode) {
        m_fake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_fake.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(VORNTERM_SOURCE_DIR "/tests/kit/hotkey/fake-shortcuts-portal.py"),
             QString::fromLatin1(mode)});
        ASSERT_TRUE(pumpUntil([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal).value();
        })) << "the stand-in portal did not start";
    }
    // The manager takes ownership of the back end, and backend keeps a raw pointer so tests can
    // call isBound; it is valid only while manager lives. The silent test shows that a
    // registration still unanswered at deadline is dropped.
    void makeManager(std::chrono::milliseconds deadline) {
        auto owned =
            std::make_unique<VornPortalHotkeyBackend>(QDBusConnection::sessionBus(), deadline);
        backend = owned.get();
        manager = std::make_unique<VornGlobalHotkeyManager>(std::move(owned), qtMainThreadPoster());
    }
    // Makes a blocking call on the helper's test interface at the portal object path. Triggers
    // returns the bound trigger list and Press injects an activation by shortcut id. The reply is
    // not checked for errors.
    QDBusMessage callFake(const QString& method, const QVariantList& arguments = {}) {
        auto call = QDBusMessage::createMethodCall(
            kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("com.marowen.test.Portal"), method);
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call);
    }

    QProcess m_fake;
    VornPortalHotkeyBackend* backend = nullptr;
    std::unique_ptr<VornGlobalHotkeyManager> manager;
    // Bumped by the hotkey callbacks, which arrive through the main-thread poster. This is why
    // tests pump events before comparing it.
    int presses = 0;
};

TEST_F(PortalHotkeyTest, BindsWithThePreferredTriggerAndRunsActivatedShortcuts) {
    startPortal("bind");
    makeManager(std::chrono::seconds(5));
    const auto id =
        manager->registerHotkey(VornHotkeyDescriptor::studioToggle(), [this] { ++presses; });
    // A fresh manager numbers from 1, and the isBound(1) and shortcutID(1) calls below depend on
    // that.
    ASSERT_EQ(id, 1u);
    // registerHotkey returns before the portal replies, so the binding has to be polled for.
    ASSERT_TRUE(pumpUntil([&] { return backend->isBound(1); }));
    EXPECT_EQ(callFake(QStringLiteral("Triggers")).arguments().value(0).toStringList(),
              QStringList{QStringLiteral("CTRL+ALT+k")});

    callFake(QStringLiteral("Press"), {VornPortalHotkeyBackend::shortcutID(1)});
    EXPECT_TRUE(pumpUntil([&] { return presses == 1; }));
    // A shortcut id the application never asked for is not ours.
    callFake(QStringLiteral("Press"), {QStringLiteral("someone-else")});

    manager->unregisterAll();
    // The fixed 200 ms pump gives a stray delivery time to arrive. A count still at 1 shows that
    // neither the foreign id nor the unregistered one reached the callback.
    callFake(QStringLiteral("Press"), {VornPortalHotkeyBackend::shortcutID(1)});
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(presses, 1);
}

TEST_F(PortalHotkeyTest, SilentPortalDoesNotBlockAndLosesTheRegistrationAtTheDeadline) {
    startPortal("silent");
    // The 400 ms deadline sits well inside the 3000 ms wait below, so the drop is seen in time.
    makeManager(std::chrono::milliseconds(400));
    // Registration returns without waiting for the portal.
    ASSERT_EQ(manager->registerHotkey(VornHotkeyDescriptor::studioToggle(), [] {}), 1u);
    EXPECT_TRUE(manager->isRegistered(1));
    EXPECT_TRUE(pumpUntil([&] { return !manager->isRegistered(1); }, 3000));
}

TEST_F(PortalHotkeyTest, RefusedOrMissingPortalLosesTheRegistration) {
    struct Case {
        const char* mode; // nullptr: no portal on the bus
    };
    // Each case builds its own manager, so numbering starts at 1 again. In the null case nothing
    // owns the portal name.
    for (const Case c : {Case{"refuse"}, Case{nullptr}}) {
        SCOPED_TRACE(c.mode ? c.mode : "no portal");
        if (c.mode) {
            startPortal(c.mode);
        }
        makeManager(std::chrono::seconds(5));
        ASSERT_EQ(manager->registerHotkey(VornHotkeyDescriptor::studioToggle(), [] {}), 1u);
        EXPECT_TRUE(pumpUntil([&] { return !manager->isRegistered(1); }, 3000));
        // Numbering goes on after the loss.
        manager->registerHotkey(VornHotkeyDescriptor::studioToggle(), [] {});
        // The lost registration used 1 and the second took 2, so the next id is 3: a failure does
        // not give its id back.
        EXPECT_EQ(manager->nextID(), 3u);
        // Called by hand so the second case starts with no manager and no helper on the bus. The
        // framework's own call after the test then finds nothing left to stop.
        TearDown();
    }
}

} // namespace
} // namespace vornkit::qt

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The application object exists before any test runs, so sessionBus and processEvents have an
    // event loop to work with.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
