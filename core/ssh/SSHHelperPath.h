// Where the helper programs ssh clients are started with live: next to the running executable.
#pragma once

#include <string>
#include <string_view>

namespace vornterm {

// The absolute path in the environment variable `overrideVariable` when set (for programs run
// from elsewhere in the build tree, such as tests), else `name` in the running executable's
// directory; empty when that directory cannot be found.
std::string helperProgramPath(std::string_view name, const char* overrideVariable);

} // namespace vornterm
