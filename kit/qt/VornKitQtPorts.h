// Installs the Qt implementations of the kit's desktop ports for the whole process.
#pragma once

namespace vornkit::qt {

// Call once after the QCoreApplication exists: the suite buses then use the session bus, and the
// log reveals its files through the file manager.
void installVornKitQtPorts();

} // namespace vornkit::qt
