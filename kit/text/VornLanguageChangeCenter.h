// Announces interface-language changes to the process, with a hook for other processes.
#pragma once

#include "kit/text/VornLanguage.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace vornkit {

class VornLanguageChangeCenter {
public:
    using Observer = std::function<void(VornLanguage)>;
    using Token = std::uint64_t;

    static constexpr std::string_view kNotificationName = "com.marowen.languageDidChange";

    static VornLanguageChangeCenter& shared();

    Token addObserver(Observer observer);
    void removeObserver(Token token);

    // Installed by the layer that owns the session bus, to repeat each local change to the
    // suite's other processes. Called after the local observers, on the posting thread.
    void setCrossProcessHook(Observer hook);

    // Tells every observer, on the calling thread, then the cross-process hook.
    void post(VornLanguage language);
    // A change announced by another process: local observers only, so it is not sent back out.
    void deliverFromOtherProcess(VornLanguage language);

private:
    void notifyObservers(VornLanguage language);

    std::mutex m_lock;
    Token m_nextToken = 1;
    std::vector<std::pair<Token, Observer>> m_observers;
    Observer m_crossProcessHook;
};

} // namespace vornkit
