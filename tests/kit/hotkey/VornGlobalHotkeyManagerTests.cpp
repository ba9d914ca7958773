// The manager against a recording back end and a manual UI queue: numbering, refusals,
// unregistration and the one-pending-task rule for presses.
#include "kit/hotkey/VornGlobalHotkeyManager.h"

#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>

namespace vornkit {
namespace {

// FakeBackend keeps its state in a Shared struct owned by the test. The test can then still fire
// the manager's installed press and loss handlers, and inspect grabs, after the manager has taken
// ownership of the backend.
class FakeBackend final : public VornHotkeyBackend {
public:
    struct Shared {
        PressHandler press;
        LossHandler loss;
        std::map<std::uint32_t, VornHotkeyDescriptor> grabbed;
        std::vector<std::uint32_t> ungrabbed;
        bool refuseNext = false;
    };

    explicit FakeBackend(Shared& shared)
        : m_shared(shared) {}
    void setHandlers(PressHandler onPress, LossHandler onLoss) override {
        m_shared.press = std::move(onPress);
        m_shared.loss = std::move(onLoss);
    }
    // The exchange resets refuseNext, so one refusal affects exactly one registration.
    bool registerHotkey(std::uint32_t id, const VornHotkeyDescriptor& descriptor) override {
        if (std::exchange(m_shared.refuseNext, false)) {
            return false;
        }
        m_shared.grabbed[id] = descriptor;
        return true;
    }
    // Every ungrab is logged, so tests can check that an id reaches the backend only once.
    void unregisterHotkey(std::uint32_t id) override {
        m_shared.grabbed.erase(id);
        m_shared.ungrabbed.push_back(id);
    }

private:
    Shared& m_shared;
};

class HotkeyManagerTest : public ::testing::Test {
protected:
    // The deque stands in for the UI thread: posted tasks run only in runQueue. backend and queue
    // are declared before manager, so they already exist when manager is built around references
    // to them.
    HotkeyManagerTest()
        : manager(
              std::make_unique<FakeBackend>(backend),
              [this](VornGlobalHotkeyManager::Task task) { queue.push_back(std::move(task)); }) {}

    // Pops each task before running it, so a task that posts another is drained in the same call.
    void runQueue() {
        while (!queue.empty()) {
            auto task = std::move(queue.front());
            queue.pop_front();
            task();
        }
    }
    std::optional<std::uint32_t> registerCounting(int& counter,
                                                  VornHotkeyDescriptor d = {40, 6144}) {
        return manager.registerHotkey(d, [&counter] { ++counter; });
    }

    FakeBackend::Shared backend;
    std::deque<VornGlobalHotkeyManager::Task> queue;
    VornGlobalHotkeyManager manager;
};

// Ids start at 1. The refused registration still uses up 2, so the next one gets 3. unregisterAll
// ungrabs everything but does not reset numbering: the next id is 4 and nextID reports 5.
TEST_F(HotkeyManagerTest, NumbersFromOneUsingUpRefusedNumbersAndContinuingAfterUnregisterAll) {
    int a = 0;
    int b = 0;
    EXPECT_EQ(registerCounting(a), 1u);
    backend.refuseNext = true;
    EXPECT_EQ(registerCounting(b, {41, 4096}), std::nullopt);
    EXPECT_EQ(registerCounting(b, {41, 4096}), 3u);
    EXPECT_FALSE(manager.isRegistered(2));
    EXPECT_EQ(backend.grabbed.size(), 2u);

    manager.unregisterAll();
    EXPECT_TRUE(backend.grabbed.empty());
    EXPECT_FALSE(manager.isRegistered(1));
    EXPECT_EQ(registerCounting(a), 4u);
    EXPECT_EQ(manager.nextID(), 5u);
}

// press returns true only for ids this manager holds. The action runs only once the queued task
// runs, and only for the pressed id.
TEST_F(HotkeyManagerTest, PressRunsTheActionOnlyOnceTheUIQueueRuns) {
    int first = 0;
    int second = 0;
    registerCounting(first);
    registerCounting(second, {41, 4096});

    EXPECT_TRUE(backend.press(1));
    EXPECT_EQ(first, 0) << "the action waits for the UI thread";
    runQueue();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // Unknown identifiers are left to others; an unregistered one does nothing, the other works.
    EXPECT_FALSE(backend.press(99));
    manager.unregister(1);
    EXPECT_EQ(backend.ungrabbed, std::vector<std::uint32_t>{1});
    EXPECT_FALSE(backend.press(1));
    EXPECT_TRUE(backend.press(2));
    runQueue();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    manager.unregister(1); // twice, and unknown: ignored
    manager.unregister(42);
    EXPECT_EQ(backend.ungrabbed, std::vector<std::uint32_t>{1});
}

// While a task for an id is still queued, further presses queue nothing. So 500 presses give one
// task and one toggle, and two presses after a drain give one more. Four threads pressing 200
// times each still leave exactly one task.
TEST_F(HotkeyManagerTest, HundredsOfQuickPressesQueueOneTaskAtATime) {
    int toggles = 0;
    registerCounting(toggles);
    for (int i = 0; i < 500; ++i) {
        backend.press(1);
    }
    EXPECT_EQ(queue.size(), 1u);
    runQueue();
    EXPECT_EQ(toggles, 1);
    // Once that task has run, the next press is taken again.
    backend.press(1);
    backend.press(1);
    runQueue();
    EXPECT_EQ(toggles, 2);

    // Presses from other threads follow the same rule.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < 200; ++i) {
                backend.press(1);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(queue.size(), 1u);
}

// The task was queued before the registration went away, so running it later must not call the
// removed action.
TEST_F(HotkeyManagerTest, PendingTaskOfARemovedRegistrationRunsNothing) {
    int toggles = 0;
    registerCounting(toggles);
    backend.press(1);
    manager.unregisterAll();
    runQueue();
    EXPECT_EQ(toggles, 0);
}

// After the loss handler's effect has run, the id is dropped and its presses are refused.
// Numbering carries on at 2 rather than reusing 1.
TEST_F(HotkeyManagerTest, LateRefusalFromTheDesktopDropsTheRegistration) {
    int toggles = 0;
    registerCounting(toggles);
    backend.loss(1);
    runQueue();
    EXPECT_FALSE(manager.isRegistered(1));
    EXPECT_FALSE(backend.press(1));
    EXPECT_EQ(registerCounting(toggles), 2u);
}

// The task outlives the manager and runs after its destruction without calling the action. The old
// press handler then reports false.
TEST(VornGlobalHotkeyManager, TasksOutlivingTheManagerDoNothing) {
    FakeBackend::Shared backend;
    std::deque<VornGlobalHotkeyManager::Task> queue;
    int toggles = 0;
    {
        VornGlobalHotkeyManager manager(
            std::make_unique<FakeBackend>(backend),
            [&queue](VornGlobalHotkeyManager::Task task) { queue.push_back(std::move(task)); });
        manager.registerHotkey({40, 6144}, [&toggles] { ++toggles; });
        backend.press(1);
    }
    ASSERT_EQ(queue.size(), 1u);
    queue.front()();
    EXPECT_EQ(toggles, 0);
    EXPECT_FALSE(backend.press(1));
}

} // namespace
} // namespace vornkit
