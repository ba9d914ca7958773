// Installs the Qt implementations of the kit's desktop ports for the whole process.
#include "kit/qt/VornKitQtPorts.h"

#include "kit/qt/VornDBusFileRevealer.h"
#include "kit/qt/VornDBusSuitePlatform.h"

namespace vornkit::qt {

void installVornKitQtPorts() {
    VornSuitePlatform::setShared(std::make_shared<VornDBusSuitePlatform>());
    VornFileRevealer::setShared(std::make_shared<VornDBusFileRevealer>());
}

} // namespace vornkit::qt
