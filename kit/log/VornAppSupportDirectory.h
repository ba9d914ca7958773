// The per-user application-support directory: $XDG_DATA_HOME, else ~/.local/share.
#pragma once

#include <filesystem>
#include <system_error>

namespace vornkit {

// Looked up at every call so that a changed environment (tests) takes effect. A relative
// XDG_DATA_HOME is ignored, as the base-directory convention requires.
std::filesystem::path applicationSupportDirectory();

// The user's home: $HOME, else the password database.
std::filesystem::path homeDirectory();

// Creates the directory and any missing parents with mode 0700 (less nothing: the umask cannot
// widen it); existing directories keep their mode. Sets `error` when one cannot be created.
void createPrivateDirectories(const std::filesystem::path& directory, std::error_code& error);

} // namespace vornkit
