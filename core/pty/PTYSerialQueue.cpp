// PTYSerialQueue: the loop thread, the synchronous barrier and shutdown without self-joins.
#include "core/pty/PTYSerialQueue.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace vornterm::detail {

namespace {

// Queues that the current thread holds through runSync; nested holds of several queues are fine.
thread_local std::vector<const PTYSerialQueue*> t_heldQueues;

struct HoldGuard {
    explicit HoldGuard(const PTYSerialQueue* queue) { t_heldQueues.push_back(queue); }
    ~HoldGuard() { t_heldQueues.pop_back(); }
    HoldGuard(const HoldGuard&) = delete;
    HoldGuard& operator=(const HoldGuard&) = delete;
};

// The handshake between a runSync caller and the parked queue thread.
struct Barrier {
    std::mutex mutex;
    std::condition_variable changed;
    bool parked = false;
    bool released = false;
};

} // namespace

std::shared_ptr<PTYSerialQueue> PTYSerialQueue::start(std::string label) {
    auto queue = std::make_shared<PTYSerialQueue>(PrivateTag{}, std::move(label));
    queue->m_thread = std::thread([keepAlive = queue]() {
        // Thread names are limited to 15 characters: drop leading label components until it fits
        // ("com.marowen.vornterm.pty" becomes "vornterm.pty").
        std::string name = keepAlive->m_label;
        while (name.size() > 15 && name.find('.') != std::string::npos) {
            name.erase(0, name.find('.') + 1);
        }
        name.resize(std::min<std::size_t>(name.size(), 15));
        ::pthread_setname_np(::pthread_self(), name.c_str());
        keepAlive->m_context.run();
    });
    return queue;
}

PTYSerialQueue::PTYSerialQueue(PrivateTag, std::string label)
    : m_label(std::move(label))
    , m_workGuard(asio::make_work_guard(m_context)) {}

PTYSerialQueue::~PTYSerialQueue() {
    // Only reached after shutdown() or from the loop thread's own last reference.
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id()) {
            m_thread.detach();
        } else {
            m_context.stop();
            m_thread.join();
        }
    }
}

bool PTYSerialQueue::isCurrent() const {
    if (m_thread.get_id() == std::this_thread::get_id()) {
        return true;
    }
    return std::find(t_heldQueues.begin(), t_heldQueues.end(), this) != t_heldQueues.end();
}

void PTYSerialQueue::runSync(const std::function<void()>& work) {
    if (isCurrent()) {
        work();
        return;
    }
    auto barrier = std::make_shared<Barrier>();
    asio::post(m_context, [barrier]() {
        std::unique_lock lock(barrier->mutex);
        barrier->parked = true;
        barrier->changed.notify_all();
        barrier->changed.wait(lock, [&] { return barrier->released; });
    });
    {
        std::unique_lock lock(barrier->mutex);
        barrier->changed.wait(lock, [&] { return barrier->parked; });
    }
    struct Release {
        Barrier& barrier;
        ~Release() {
            std::lock_guard lock(barrier.mutex);
            barrier.released = true;
            barrier.changed.notify_all();
        }
    } release{*barrier};
    HoldGuard hold(this);
    work();
}

void PTYSerialQueue::shutdown() {
    if (m_isShutDown) {
        return;
    }
    m_isShutDown = true;
    m_workGuard.reset();
    m_context.stop();
    if (!m_thread.joinable()) {
        return;
    }
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();
    } else {
        m_thread.join();
    }
}

} // namespace vornterm::detail
