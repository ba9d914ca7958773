// Feeds received vornterm URLs to the studio one per turn of the UI loop.
#include "app/shell/TermURLDispatcher.h"

namespace vornterm {

TermURLDispatcher::TermURLDispatcher(std::shared_ptr<TermUIPort> uiPort, Handler handler)
    : m_uiPort(std::move(uiPort))
    , m_handler(std::move(handler)) {}

void TermURLDispatcher::enqueue(const std::vector<std::string>& urls) {
    m_pending.insert(m_pending.end(), urls.begin(), urls.end());
    scheduleNext();
}

void TermURLDispatcher::scheduleNext() {
    if (m_scheduled || m_pending.empty()) {
        return;
    }
    m_scheduled = true;
    m_uiPort->post([weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->handleNext();
        }
    });
}

void TermURLDispatcher::handleNext() {
    m_scheduled = false;
    // Parse until one command is found, so a run of junk costs one turn, not one turn each.
    while (!m_pending.empty()) {
        const std::string url = std::move(m_pending.front());
        m_pending.pop_front();
        if (const auto command = TermURLCommand::parse(url)) {
            if (m_handler) {
                m_handler(*command);
            }
            break;
        }
    }
    scheduleNext();
}

} // namespace vornterm
