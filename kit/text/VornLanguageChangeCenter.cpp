// Announces interface-language changes to the process, with a hook for other processes.
#include "kit/text/VornLanguageChangeCenter.h"

#include <algorithm>

namespace vornkit {

// A function-local static, so the one center is built on first use, and C++ guarantees that
// construction happens once even when several threads call this at the same time.
VornLanguageChangeCenter& VornLanguageChangeCenter::shared() {
    static VornLanguageChangeCenter instance;
    return instance;
}

VornLanguageChangeCenter::Token VornLanguageChangeCenter::addObserver(Observer observer) {
    std::lock_guard lock(m_lock);
    // Tokens count up from 1 and are not handed out twice, so removing by token can only ever
    // remove the observer it was returned for.
    const Token token = m_nextToken++;
    m_observers.emplace_back(token, std::move(observer));
    return token;
}

void VornLanguageChangeCenter::removeObserver(Token token) {
    std::lock_guard lock(m_lock);
    // A token that is unknown or already removed matches nothing and is ignored.
    std::erase_if(m_observers, [token](const auto& entry) { return entry.first == token; });
}

void VornLanguageChangeCenter::setCrossProcessHook(Observer hook) {
    std::lock_guard lock(m_lock);
    m_crossProcessHook = std::move(hook);
}

void VornLanguageChangeCenter::notifyObservers(VornLanguage language) {
    // Observers run without the lock so they may add or remove observers themselves.
    std::vector<std::pair<Token, Observer>> observers;
    {
        std::lock_guard lock(m_lock);
        // Because this is a copy, an observer removed during a post still runs for that post, and
        // one added during it first hears the next post.
        observers = m_observers;
    }
    for (const auto& [token, observer] : observers) {
        // An empty std::function is skipped, since calling it would throw std::bad_function_call.
        if (observer) {
            observer(language);
        }
    }
}

void VornLanguageChangeCenter::post(VornLanguage language) {
    // Local observers run first. The hook is read under the lock but called outside it, so it may
    // also add or remove observers.
    notifyObservers(language);
    Observer hook;
    {
        std::lock_guard lock(m_lock);
        hook = m_crossProcessHook;
    }
    if (hook) {
        hook(language);
    }
}

void VornLanguageChangeCenter::deliverFromOtherProcess(VornLanguage language) {
    notifyObservers(language);
}

} // namespace vornkit
