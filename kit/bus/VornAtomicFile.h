// Whole-file replacement through a temporary sibling and a rename.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vornkit {

// Readers of path see either the old or the new complete contents. False on any failure, in
// which case the old file is untouched and no temporary file is left behind.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& bytes);
// The whole file, or nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

} // namespace vornkit
