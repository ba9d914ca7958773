// The per-user application-support directory: $XDG_DATA_HOME, else ~/.local/share.
#pragma once

#include <filesystem>

namespace vornkit {

// Looked up at every call so that a changed environment (tests) takes effect. A relative
// XDG_DATA_HOME is ignored, as the base-directory convention requires.
std::filesystem::path applicationSupportDirectory();

// The user's home: $HOME, else the password database.
std::filesystem::path homeDirectory();

} // namespace vornkit
