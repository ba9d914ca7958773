// VornTerm's program entry.
#include "app/shell/VornTermMain.h"

#include "app/shell/VornTermAppDelegate.h"
#include "app/shell/VornTermInstanceLink.h"
#include "app/shell/VornTermMenu.h"
#include "app/shell/VornTermSignalBridge.h"
#include "app/shell/VornTermSuiteServices.h"
#include "app/ui/theme/TermTheme.h"
#include "kit/qt/VornAppKitLauncher.h"

#include <QApplication>
#include <cstdlib>
#include <utility>

namespace vornterm {

int VornTermMain::main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Marowen"));
    QApplication::setApplicationName(QStringLiteral("VornTerm"));
    QApplication::setApplicationVersion(QString::fromStdString(VornTermBuildInfo::version()));
    QApplication::setDesktopFileName(QStringLiteral("vornterm"));
    TermTheme::apply(app);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    VornTermSuiteServices suiteServices;

    // A running VornTerm takes the request; this process then has nothing more to do.
    VornTermInstanceLink instanceLink;
    if (instanceLink.start(arguments) == VornTermInstanceLink::Role::handedOff) {
        return 0;
    }

    // exit(), not quit(): quit() first offers every window a close, which would ask questions.
    VornTermSignalBridge signalBridge([](int) { QApplication::exit(0); });

    TermStudioDependencies dependencies;
    // ssh finds ~/.ssh through the password database, not $HOME, so end-to-end tests reach their
    // private server through a client wrapper that carries its own configuration.
    if (const char* ssh = std::getenv("VORNTERM_SSH_EXECUTABLE"); ssh != nullptr && *ssh == '/') {
        dependencies.sshExecutablePath = ssh;
    }
    const auto delegate = VornTermAppDelegate::create(std::move(dependencies));
    const std::weak_ptr<VornTermAppDelegate> weakDelegate = delegate;
    instanceLink.onOpenURLs = [weakDelegate](const std::vector<std::string>& urls) {
        if (const auto d = weakDelegate.lock()) {
            d->openURLs(urls);
        }
    };
    instanceLink.onReopen = [weakDelegate] {
        if (const auto d = weakDelegate.lock()) {
            d->applicationShouldHandleReopen(false);
        }
    };

    const auto openStudio = [weakDelegate] {
        if (const auto d = weakDelegate.lock()) {
            d->openStudioWindow();
        }
    };
    const auto openSettings = [weakDelegate] {
        if (const auto d = weakDelegate.lock()) {
            d->openStudioWindow();
            d->model()->setSettingsPresented(true);
        }
    };
    auto menus = makeVornTermMenuConfiguration(delegate->model(), openStudio, openSettings);

    std::vector<std::string> urls;
    for (const QString& argument : arguments) {
        urls.push_back(argument.toStdString());
    }
    return vornkit::qt::VornAppKitLauncher::run(delegate, std::move(menus), std::move(urls));
}

} // namespace vornterm
