// Received URLs reach the studio in order, one command per turn of the UI loop, and nothing that
// fails to parse reaches it at all.
#include "app/shell/TermURLDispatcher.h"
#include "tests/app/studio/TermManualUIPort.h"

#include <deque>
#include <gtest/gtest.h>

namespace vornterm::testing {
namespace {

// Runs one posted task per turn, as an event loop with other events in between would.
class SteppedUIPort final : public TermUIPort {
public:
    // Tasks wait in a FIFO until runOne; the handle is fresh, and this port never cancels it.
    TermCancellableHandle post(Task task) override {
        m_tasks.push_back(std::move(task));
        return std::make_shared<TermCancellable>();
    }
    // The delay is ignored: a delayed task queues exactly like a posted one.
    TermCancellableHandle postAfter(std::chrono::milliseconds, Task task) override {
        return post(std::move(task));
    }
    // Repeating tasks are dropped, so they can never add turns.
    TermCancellableHandle repeat(std::chrono::milliseconds, Task) override {
        return std::make_shared<TermCancellable>();
    }
    // Returns false once the queue is empty, which ends the driving loop in the test.
    bool runOne() {
        if (m_tasks.empty()) {
            return false;
        }
        const Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        task();
        return true;
    }

private:
    std::deque<Task> m_tasks;
};

TEST(TermURLDispatcherTest, ThousandURLsRunInOrderOneCommandPerTurnAndJunkIsDropped) {
    auto port = std::make_shared<SteppedUIPort>();
    std::vector<std::string> handled;
    auto dispatcher = std::make_shared<TermURLDispatcher>(port, [&](const TermURLCommand& command) {
        const auto* ssh = std::get_if<TermURLCommand::SSH>(&command.value);
        handled.push_back(ssh ? ssh->host : "local");
    });
    std::vector<std::string> urls;
    std::vector<std::string> expected;
    // Four kinds cycle by i % 4: an ssh URL with host "h<i>", a local URL, a non-vornterm https
    // URL, and a vornterm ssh URL whose host carries a newline, a semicolon and a NUL; only the
    // first two, 500 in all, are expected to reach the handler.
    for (int i = 0; i < 1000; ++i) {
        switch (i % 4) {
        case 0:
            urls.push_back("vornterm://ssh?host=h" + std::to_string(i));
            expected.push_back("h" + std::to_string(i));
            break;
        case 1:
            urls.push_back("vornterm://local");
            expected.push_back("local");
            break;
        case 2:
            urls.push_back("https://example.com/" + std::string(std::size_t(i), 'x'));
            break;
        default:
            // The NUL is appended as a char because a string literal would stop at it.
            urls.push_back(std::string("vornterm://ssh?host=\n;rm -rf") + char(0) + "x");
            break;
        }
    }
    dispatcher->enqueue(urls);
    EXPECT_TRUE(handled.empty()) << "nothing runs inside the call that received the URLs";
    std::size_t turns = 0;
    // before is reset after each turn, so each check sees only what that one task added: at most
    // one handled command per turn.
    for (std::size_t before = 0; port->runOne(); before = handled.size()) {
        ++turns;
        EXPECT_LE(handled.size() - before, 1u);
    }
    EXPECT_EQ(handled, expected);
    // Junk after the last command costs one more turn.
    EXPECT_LE(turns, expected.size() + 1);
}

// Each URL here fails to parse: an empty one, mailto, https, and an ssh URL without a host.
TEST(TermURLDispatcherTest, OnlyUnparseableURLsNeverReachTheHandler) {
    auto port = std::make_shared<TermManualUIPort>();
    int calls = 0;
    auto dispatcher =
        std::make_shared<TermURLDispatcher>(port, [&](const TermURLCommand&) { ++calls; });
    dispatcher->enqueue({"", "mailto:a@b", "https://example.com/local", "vornterm://ssh?port=22"});
    port->runReady();
    EXPECT_EQ(calls, 0);
    // A pending count of zero shows the junk was dropped, not left in the queue.
    EXPECT_EQ(dispatcher->pendingCount(), 0u);
}

} // namespace
} // namespace vornterm::testing
