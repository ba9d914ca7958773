// One serial work queue: an Asio io_context run by its own thread, with a synchronous barrier.
#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vornterm::detail {

class PTYSerialQueue : public std::enable_shared_from_this<PTYSerialQueue> {
    struct PrivateTag {};

public:
    // Starts the queue's thread. The thread keeps the queue alive until it has left run(), so the
    // queue may be released from inside one of its own handlers.
    static std::shared_ptr<PTYSerialQueue> start(std::string label);

    PTYSerialQueue(PrivateTag, std::string label);
    PTYSerialQueue(const PTYSerialQueue&) = delete;
    PTYSerialQueue& operator=(const PTYSerialQueue&) = delete;
    ~PTYSerialQueue();

    asio::io_context& context() { return m_context; }
    const std::string& label() const { return m_label; }

    // True on the queue's thread and on a thread that holds the queue through runSync.
    bool isCurrent() const;

    template <class Work>
    void post(Work&& work) {
        asio::post(m_context, std::forward<Work>(work));
    }

    // Runs work on the calling thread while the queue's thread is parked, so the work is
    // serialised with everything else on the queue (like a synchronous dispatch). Runs work
    // directly when the caller already is on, or holds, the queue.
    void runSync(const std::function<void()>& work);

    // Stops the loop; pending work is dropped. Joins the thread, or detaches it when called on it.
    void shutdown();

private:
    std::string m_label;
    asio::io_context m_context;
    asio::executor_work_guard<asio::io_context::executor_type> m_workGuard;
    std::thread m_thread;
    bool m_isShutDown = false;
};

} // namespace vornterm::detail
