// VornTerm's entry point: the studio model on the Qt event loop and its window.
#include "app/studio/TermStudioViewModel.h"
#include "app/ui/TermQtClipboard.h"
#include "app/ui/TermQtUIPort.h"
#include "app/ui/TermStudioWindow.h"
#include "app/ui/theme/TermTheme.h"
#include "app/ui/tray/TermStatusItemAndHotkey.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Marowen"));
    QApplication::setApplicationName(QStringLiteral("VornTerm"));
    QApplication::setDesktopFileName(QStringLiteral("vornterm"));
    vornterm::TermTheme::apply(app);

    using namespace vornterm;
    TermStudioDependencies dependencies;
    dependencies.vaultStore = std::make_shared<TermVaultStore>();
    dependencies.tunnelSupervisor = std::make_shared<SSHTunnelSupervisor>();
    dependencies.logger = vornkit::VornAppLogger::shared("VornTerm");
    dependencies.uiPort = std::make_shared<TermQtUIPort>(&app);
    dependencies.clipboard = std::make_shared<TermQtClipboard>();
    auto model = TermStudioViewModel::create(std::move(dependencies));

    int status = 0;
    {
        TermStudioWindow window(model);
        window.show();
        // Tray icon and Ctrl+Alt+K; removed first when the application quits. Without a tray,
        // closing the window is the way out.
        QApplication::setQuitOnLastWindowClosed(!MenuBarTermController::isTrayAvailable());
        auto statusItemAndHotkey = installStatusItemAndHotkey(model, &window);
        QObject::connect(&app, &QApplication::aboutToQuit,
                         [&statusItemAndHotkey] { statusItemAndHotkey->tearDown(); });
        QObject::connect(&app, &QApplication::aboutToQuit,
                         [&model] { model->shutdownAllSessionsAndTunnels(); });
        status = QApplication::exec();
    }
    model.reset();
    return status;
}
