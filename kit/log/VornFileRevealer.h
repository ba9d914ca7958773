// Port through which the Qt-free log asks the desktop's file manager to show a file or folder.
#pragma once

#include <filesystem>
#include <memory>

namespace vornkit {

class VornFileRevealer {
public:
    virtual ~VornFileRevealer() = default;
    // Shows the file selected in the file manager; false when no file manager took the request.
    virtual bool showItemSelected(const std::filesystem::path& file) = 0;
    // Opens the folder in the file manager; false when nothing could open it.
    virtual bool openFolder(const std::filesystem::path& folder) = 0;

    // The process-wide implementation, installed by the desktop layer at start-up. Without one,
    // revealing does nothing.
    static std::shared_ptr<VornFileRevealer> shared();
    static void setShared(std::shared_ptr<VornFileRevealer> revealer);
};

} // namespace vornkit
