// A command one suite application leaves for another, and its compact JSON form.
#include "kit/bus/VornSuiteCommandEnvelope.h"

#include "kit/bus/VornJSONFields.h"
#include "kit/log/VornUUID.h"

#include <nlohmann/json.hpp>

namespace vornkit {

// Builds the object from the five required fields and adds each optional only when it holds a
// value, so an absent optional is left out rather than written as null; fromJSON accepts either
// form.
std::string VornSuiteCommandEnvelope::toJSON() const {
    nlohmann::json j{{"id", id},
                     {"timestamp", formatISO8601(timestamp)},
                     {"sourceApp", std::string(suiteAppName(sourceApp))},
                     {"targetApp", std::string(suiteAppName(targetApp))},
                     {"kind", std::string(rawValue(kind))}};
    if (targetPID) {
        j["targetPID"] = *targetPID;
    }
    if (targetName) {
        j["targetName"] = *targetName;
    }
    if (payload) {
        j["payload"] = *payload;
    }
    // An indent of -1 gives compact output with no whitespace, and the false flag keeps non-ASCII
    // text as UTF-8; with the replace handler, invalid UTF-8 in a string becomes U+FFFD instead of
    // making dump throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<VornSuiteCommandEnvelope>
VornSuiteCommandEnvelope::fromJSON(const std::string& text) {
    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return std::nullopt;
    }
    const auto id = detail::jsonString(j, "id");
    const auto timestampText = detail::jsonString(j, "timestamp");
    const auto sourceText = detail::jsonString(j, "sourceApp");
    const auto targetText = detail::jsonString(j, "targetApp");
    const auto kindText = detail::jsonString(j, "kind");
    if (!id || !timestampText || !sourceText || !targetText || !kindText || !isCanonicalUUID(*id)) {
        return std::nullopt;
    }
    const auto timestamp = parseISO8601(*timestampText);
    const auto source = suiteAppFromName(*sourceText);
    const auto target = suiteAppFromName(*targetText);
    const auto kind = commandKindFromRawValue(*kindText);
    if (!timestamp || !source || !target || !kind) {
        return std::nullopt;
    }
    VornSuiteCommandEnvelope envelope;
    envelope.id = *id;
    // Only the hex letters a–f are raised, so an id spelled in lower case in the file gives the
    // same envelope as its upper-case spelling.
    for (char& c : envelope.id) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    envelope.timestamp = *timestamp;
    envelope.sourceApp = *source;
    envelope.targetApp = *target;
    envelope.kind = *kind;

    // A missing or null targetPID leaves the field empty. A non-integer such as 3.5 or "42", or a
    // value outside int32 such as 4294967296, rejects the whole envelope rather than dropping the
    // field.
    if (const auto it = j.find("targetPID"); it != j.end() && !it->is_null()) {
        if (!it->is_number_integer()) {
            return std::nullopt;
        }
        const auto pid = it->get<std::int64_t>();
        if (pid < INT32_MIN || pid > INT32_MAX) {
            return std::nullopt;
        }
        envelope.targetPID = static_cast<std::int32_t>(pid);
    }
    // targetName and payload follow the same rule: a missing or null value leaves the optional
    // empty, and a non-string such as 7 rejects the envelope.
    for (auto [key, slot] :
         {std::pair{"targetName", &envelope.targetName}, std::pair{"payload", &envelope.payload}}) {
        if (const auto it = j.find(key); it != j.end() && !it->is_null()) {
            if (!it->is_string()) {
                return std::nullopt;
            }
            *slot = it->get<std::string>();
        }
    }
    return envelope;
}

} // namespace vornkit
