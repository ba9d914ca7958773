// The suite services inside the running program.
#include "app/shell/VornTermSuiteServices.h"

#include "kit/log/VornAppVersion.h"
#include "kit/qt/VornKitQtPorts.h"
#include "kit/text/VornLanguage.h"
#include "kit/text/VornLanguageChangeCenter.h"
#include "kit/text/VornLocalizationStore.h"

#include <QCoreApplication>
#include <QDir>

namespace vornterm {

// Both values come from compile-time macros.
std::string VornTermBuildInfo::version() {
    return VORNTERM_VERSION;
}

std::string VornTermBuildInfo::buildNumber() {
    return VORNTERM_BUILD_NUMBER;
}

// For example, /usr/bin/vornterm gives /usr/bin/../share/vornterm, which cleanPath turns into
// /usr/share/vornterm.
std::filesystem::path VornTermSuiteServices::installedResourcesDirectory() {
    const QString directory = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                              QStringLiteral("/../share/vornterm"));
    return std::filesystem::path(directory.toStdString());
}

// The build metadata and Qt ports are set up before the localization store is pointed at the
// shipped packs.
VornTermSuiteServices::VornTermSuiteServices() {
    vornkit::VornAppVersion::registerBundleMetadata(VornTermBuildInfo::version(),
                                                    VornTermBuildInfo::buildNumber());
    vornkit::qt::installVornKitQtPorts();
    vornkit::VornLocalizationStore::shared().setApplicationResourcesDirectory(
        installedResourcesDirectory());

    // A local change is announced on the bus; an announcement carries only its name, so the
    // receiver reads the new choice from the shared preferences store.
    auto platform = vornkit::VornSuitePlatform::shared();
    auto& center = vornkit::VornLanguageChangeCenter::shared();
    // The new language value is dropped here. Only the notification name goes onto the bus.
    center.setCrossProcessHook([platform](vornkit::VornLanguage) {
        if (platform) {
            platform->postNotification(kLanguageNotificationName);
        }
    });
    // Without a platform there is no subscription, so language changes made in other processes go
    // unheard.
    if (platform) {
        m_languageSubscription = platform->subscribe(kLanguageNotificationName, [] {
            // Reads VornLanguage::current() because the notification carries no value.
            vornkit::VornLanguageChangeCenter::shared().deliverFromOtherProcess(
                vornkit::VornLanguage::current());
        });
    }
}

VornTermSuiteServices::~VornTermSuiteServices() {
    // Clearing the hook stops local changes from being announced once these services are gone. The
    // subscription is released afterwards by its unique_ptr.
    vornkit::VornLanguageChangeCenter::shared().setCrossProcessHook({});
}

} // namespace vornterm
