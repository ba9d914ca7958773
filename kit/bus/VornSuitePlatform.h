// Port to the desktop services the suite buses need: the session bus and process start. The Qt
// layer provides the real one; without it nothing runs, nothing is notified, nothing starts.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vornkit {

class VornSuitePlatform {
public:
    virtual ~VornSuitePlatform() = default;

    // The name on the session bus, as registered, that equals one of busNames ignoring case;
    // nullopt when no connection owns any of them.
    virtual std::optional<std::string> ownedBusName(const std::vector<std::string>& busNames) = 0;
    // Asks the running owner of busName to come to the front; true when the request was sent.
    virtual bool activate(const std::string& busName) = 0;
    // Starts argv[0] with the given arguments as a detached process, never through a shell.
    virtual bool startDetached(const std::vector<std::string>& argv) = 0;
    // Posts a cross-process notification carrying only its name.
    virtual void postNotification(const std::string& name) = 0;

    // A live subscription; destroying it stops the deliveries.
    class Subscription {
    public:
        virtual ~Subscription() = default;
    };
    // Calls handler on the caller's event loop whenever the named notification arrives.
    virtual std::unique_ptr<Subscription> subscribe(const std::string& name,
                                                    std::function<void()> handler) = 0;
    // Runs work once after delay on the caller's event loop.
    virtual void postAfter(std::chrono::milliseconds delay, std::function<void()> work) = 0;

    static std::shared_ptr<VornSuitePlatform> shared();
    static void setShared(std::shared_ptr<VornSuitePlatform> platform);
};

} // namespace vornkit
