// Shows log files in the desktop's file manager: org.freedesktop.FileManager1 over the session
// bus, else the folder through xdg-open.
#pragma once

#include "kit/log/VornFileRevealer.h"

namespace vornkit::qt {

class VornDBusFileRevealer final : public VornFileRevealer {
public:
    bool showItemSelected(const std::filesystem::path& file) override;
    bool openFolder(const std::filesystem::path& folder) override;

    // How long a file manager may take to answer before the fallback is used.
    static constexpr int kReplyTimeoutMs = 3000;
};

} // namespace vornkit::qt
