// Random (version 4) UUIDs in canonical upper-case text form.
#pragma once

#include <string>
#include <string_view>

namespace vornkit {

std::string newUUIDString();
// True for the 8-4-4-4-12 hexadecimal form in either letter case.
bool isCanonicalUUID(std::string_view text);

} // namespace vornkit
