// JSON form of a hotkey descriptor.
#include "kit/hotkey/VornHotkeyDescriptor.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace vornkit {

namespace {

// Accepts integers only, so 3.0 fails. nlohmann stores a parsed non-negative integer as unsigned
// and a negative one as signed; both branches check the range, so 4294967296 and -1 each return
// nullopt.
std::optional<std::uint32_t> readUInt32(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) {
        return std::nullopt;
    }
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
        return std::uint32_t(value);
    }
    const auto value = it->get<std::int64_t>();
    if (value < 0 || value > std::int64_t(std::numeric_limits<std::uint32_t>::max())) {
        return std::nullopt;
    }
    return std::uint32_t(value);
}

} // namespace

// Both fields are written as unsigned numbers, which readUInt32 reads back through its unsigned
// branch.
nlohmann::json VornHotkeyDescriptor::toJSON() const {
    return nlohmann::json{{"keyCode", keyCode}, {"carbonModifiers", carbonModifiers}};
}

// A non-object, or a missing or out-of-range value for either key, rejects the whole descriptor;
// any other keys are ignored.
std::optional<VornHotkeyDescriptor> VornHotkeyDescriptor::fromJSON(const nlohmann::json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto keyCode = readUInt32(object, "keyCode");
    const auto modifiers = readUInt32(object, "carbonModifiers");
    if (!keyCode || !modifiers) {
        return std::nullopt;
    }
    return VornHotkeyDescriptor{*keyCode, *modifiers};
}

} // namespace vornkit
