// What the application shell calls on the product while the application runs.
#pragma once

#include <string>
#include <vector>

namespace vornkit::qt {

class VornAppDelegate {
public:
    virtual ~VornAppDelegate() = default;

    // Once, on the first turn of the event loop.
    virtual void applicationDidFinishLaunching() = 0;
    // Once, after the event loop has ended (Quit, a signal, the last window on request).
    virtual void applicationWillTerminate() = 0;
    // URLs given on the command line or handed over by a later launch, in order.
    virtual void openURLs(const std::vector<std::string>& urls) = 0;
    // A later launch without URLs; true when the delegate handled it completely.
    virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) = 0;
    virtual bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
};

} // namespace vornkit::qt
