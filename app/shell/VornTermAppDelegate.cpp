// VornTerm's application delegate.
#include "app/shell/VornTermAppDelegate.h"

#include "app/studio/TermStudioAskpass.h"
#include "app/ui/TermQtClipboard.h"
#include "app/ui/TermQtUIPort.h"
#include "app/ui/TermStudioWindow.h"
#include "app/ui/tray/MenuBarTermController.h"
#include "kit/hotkey/VornGlobalHotkeyManager.h"
#include "kit/log/VornAppVersion.h"
#include "kit/qt/VornAppKitLauncher.h"

#include <QApplication>
#include <QSysInfo>

namespace vornterm {

std::shared_ptr<VornTermAppDelegate>
VornTermAppDelegate::create(TermStudioDependencies dependencies) {
    // weak_from_this in the launch steps only yields a live pointer when a shared_ptr owns the
    // delegate, and create makes it one.
    return std::make_shared<VornTermAppDelegate>(std::move(dependencies));
}

// Each missing dependency is filled in, in a set order: the logger before the askpass broker that
// uses it, and the broker before the default tunnel supervisor, whose client environment carries
// the askpass settings. A supplied supervisor is kept as it is.
VornTermAppDelegate::VornTermAppDelegate(TermStudioDependencies dependencies) {
    if (!dependencies.vaultStore) {
        dependencies.vaultStore = std::make_shared<TermVaultStore>();
    }
    if (!dependencies.logger) {
        dependencies.logger = vornkit::VornAppLogger::shared("VornTerm");
    }
    if (!dependencies.askpassBroker) {
        dependencies.askpassBroker = makeKeyringAskpassBroker(dependencies.logger);
    }
    if (!dependencies.tunnelSupervisor) {
        SSHTunnelSupervisor::Options options;
        if (dependencies.askpassBroker) {
            options.clientEnvironment = tunnelAskpassEnvironment(dependencies.askpassBroker);
        }
        dependencies.tunnelSupervisor = std::make_shared<SSHTunnelSupervisor>(std::move(options));
    }
    if (!dependencies.uiPort) {
        dependencies.uiPort = std::make_shared<TermQtUIPort>(qApp);
    }
    if (!dependencies.clipboard) {
        dependencies.clipboard = std::make_shared<TermQtClipboard>();
    }
    // The UI port is copied out before the dependencies are moved into the model, because the
    // dispatcher needs it afterwards.
    auto uiPort = dependencies.uiPort;
    m_model = TermStudioViewModel::create(std::move(dependencies));

    m_urlDispatcher = std::make_shared<TermURLDispatcher>(
        uiPort, [weakModel = std::weak_ptr(m_model)](const TermURLCommand& command) {
            if (const auto model = weakModel.lock()) {
                model->handleURLCommand(command);
            }
        });

    // Language changes from the menu, the settings or another process of the suite.
    m_languageObserver = vornkit::VornLanguageChangeCenter::shared().addObserver(
        [weakModel = std::weak_ptr(m_model)](vornkit::VornLanguage language) {
            // setLanguage is skipped when the model already has that language.
            if (const auto model = weakModel.lock(); model && model->language() != language) {
                model->setLanguage(language);
            }
            // The menu titles are refreshed even when the model's language did not change.
            if (auto* launcher = vornkit::qt::VornAppKitLauncher::current()) {
                launcher->menuController().refreshMenuBarTitles();
            }
        });
}

VornTermAppDelegate::~VornTermAppDelegate() {
    vornkit::VornLanguageChangeCenter::shared().removeObserver(m_languageObserver);
    // The model can be shared through model() and outlive the delegate, so its two callbacks into
    // the delegate are cleared here.
    if (m_model) {
        m_model->onOpenStudioRequested = nullptr;
        m_model->onHideDockIconChanged = nullptr;
    }
}

std::string VornTermAppDelegate::launchLogMessage() {
    const auto version = vornkit::VornAppVersion::current();
    return "VornTerm " + version.shortVersion + " (build " + version.buildNumber + ") launched (" +
           QSysInfo::prettyProductName().toStdString() + ")";
}

void VornTermAppDelegate::openStudioWindow() {
    if (m_windowController) {
        m_windowController->openStudioWindow();
    }
}

void VornTermAppDelegate::setTaskbarEntryHidden(bool hidden) {
    // The value is remembered even before the window controller exists. The comparison skips
    // asking the controller for the state it already has.
    m_taskbarEntryHidden = hidden;
    if (m_windowController && m_windowController->isHiddenFromTaskbar() != hidden) {
        m_windowController->setHiddenFromTaskbar(hidden);
    }
}

void VornTermAppDelegate::applicationDidFinishLaunching() {
    // The guard makes a second launch call do nothing.
    if (m_launched) {
        return;
    }
    m_launched = true;
    // 1. The launch line.
    m_model->logger().info(launchLogMessage(), "lifecycle");
    // 2. The taskbar entry (the window takes it when it is created).
    m_taskbarEntryHidden = m_model->settings().hideDockIcon;
    // 3. The window controller, without a window yet.
    m_windowController = std::make_unique<TermStudioWindowController>(m_model);
    m_windowController->setHiddenFromTaskbar(m_taskbarEntryHidden);
    const std::weak_ptr<VornTermAppDelegate> weakSelf = weak_from_this();
    // Whether a tray keeps the program running is checked when the window closes, not now, so a
    // tray created in step 4 or appearing later is counted.
    m_windowController->keepsRunningWhenClosed = [weakSelf] {
        const auto self = weakSelf.lock();
        return self && self->statusItemKeepsProgramRunning();
    };
    m_windowController->onWindowCreated = [](QMainWindow* window) {
        if (auto* launcher = vornkit::qt::VornAppKitLauncher::current()) {
            launcher->attachMainMenu(window);
        }
    };
    // 4. The tray icon.
    createStatusItemController();
    // 5, 6. The model's requests.
    m_model->onHideDockIconChanged = [weakSelf](bool hidden) {
        if (const auto self = weakSelf.lock()) {
            self->setTaskbarEntryHidden(hidden);
        }
    };
    // Both model callbacks hold the delegate weakly, so a model that outlives it calls nothing.
    m_model->onOpenStudioRequested = [weakSelf] {
        if (const auto self = weakSelf.lock()) {
            self->openStudioWindow();
        }
    };
    // 7. Ctrl+Alt+K.
    registerGlobalHotkey();
    // 8. The window, unless the program starts in the tray only (its first shell already runs).
    if (!m_model->settings().startInMenuBarOnly) {
        openStudioWindow();
    }
}

void VornTermAppDelegate::applicationWillTerminate() {
    // The guard makes termination run once. Hotkeys go first, so Ctrl+Alt+K cannot toggle the
    // window while the tray and the sessions are being taken down.
    if (m_terminated) {
        return;
    }
    m_terminated = true;
    unregisterAllHotkeys();
    tearDownStatusItemController();
    if (m_windowController) {
        // The frame is saved here as well, because quitting with the window open sends no Close
        // event through the controller's filter.
        m_windowController->saveFrame();
    }
    m_model->shutdownAllSessionsAndTunnels();
}

void VornTermAppDelegate::openURLs(const std::vector<std::string>& urls) {
    m_urlDispatcher->enqueue(urls);
}

bool VornTermAppDelegate::applicationShouldHandleReopen(bool) {
    // The window is opened whether or not other windows are visible.
    openStudioWindow();
    return false;
}

} // namespace vornterm
