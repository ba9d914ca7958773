// Feeds received vornterm URLs to the studio one per turn of the UI loop, in arrival order, so a
// long list never holds the window up for more than one command at a time.
#pragma once

#include "app/studio/TermUIPort.h"
#include "core/library/TermURLCommand.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vornterm {

class TermURLDispatcher : public std::enable_shared_from_this<TermURLDispatcher> {
public:
    using Handler = std::function<void(const TermURLCommand&)>;

    TermURLDispatcher(std::shared_ptr<TermUIPort> uiPort, Handler handler);

    // UI thread. URLs that do not parse are dropped without reaching the handler.
    void enqueue(const std::vector<std::string>& urls);
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    void scheduleNext();
    void handleNext();

    std::shared_ptr<TermUIPort> m_uiPort;
    Handler m_handler;
    std::deque<std::string> m_pending;
    bool m_scheduled = false;
};

} // namespace vornterm
