// One line of the application log and its JSON form.
#include "kit/log/VornLogEntry.h"

#include <nlohmann/json.hpp>

namespace vornkit {

// nlohmann::json finds this through argument-dependent lookup, which lets toJSONLine assign the
// entry to a json value. The level is stored as its raw string.
void to_json(nlohmann::json& j, const VornLogEntry& entry) {
    // nlohmann::json objects keep their keys sorted, which is the order the file format asks for.
    j = nlohmann::json{{"id", entry.id},
                       {"timestamp", entry.timestamp},
                       {"level", std::string(rawValue(entry.level))},
                       {"category", entry.category},
                       {"message", entry.message},
                       {"version", entry.version},
                       {"build", entry.build}};
}

std::string VornLogEntry::toJSONLine() const {
    nlohmann::json j = *this;
    // Indent -1 gives a single line with no added spaces. ensure_ascii false keeps UTF-8 as it is,
    // and replace substitutes U+FFFD for invalid sequences.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<VornLogEntry> VornLogEntry::fromJSONLine(const std::string& line) {
    // With exceptions off, a parse error yields a discarded value instead of throwing.
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return std::nullopt;
    }
    // The returned pointer aims into j and is valid only while j lives. Missing keys and
    // non-string values give null, and extra keys are ignored.
    auto text = [&j](const char* key) -> const std::string* {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) {
            return nullptr;
        }
        return it->get_ptr<const std::string*>();
    };
    const std::string* id = text("id");
    const std::string* timestamp = text("timestamp");
    const std::string* levelText = text("level");
    const std::string* category = text("category");
    const std::string* message = text("message");
    const std::string* version = text("version");
    const std::string* build = text("build");
    if (!id || !timestamp || !levelText || !category || !message || !version || !build) {
        return std::nullopt;
    }
    const auto level = logLevelFromRawValue(*levelText);
    if (!level) {
        return std::nullopt;
    }
    return VornLogEntry{*id, *timestamp, *level, *category, *message, *version, *build};
}

} // namespace vornkit
