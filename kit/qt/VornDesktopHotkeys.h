// The hotkey manager's pieces for a Qt application: the desktop's back end and the UI poster.
#pragma once

#include "kit/hotkey/VornGlobalHotkeyManager.h"
#include "kit/hotkey/VornHotkeyBackend.h"

#include <memory>
#include <string>

namespace vornkit::qt {

// Key grabs on X11, the global-shortcuts portal on Wayland, otherwise a back end that refuses
// every registration. Call after the QGuiApplication exists.
std::unique_ptr<VornHotkeyBackend> makeDesktopHotkeyBackend();
// Which back end makeDesktopHotkeyBackend picked: "x11", "portal" or "none".
std::string desktopHotkeyBackendName();
// Runs tasks on the Qt main thread, in the order posted; tasks posted after the application
// object is gone are dropped.
VornGlobalHotkeyManager::UIPoster qtMainThreadPoster();

} // namespace vornkit::qt
