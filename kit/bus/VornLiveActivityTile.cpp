// The small live-status tile an application publishes for the rest of the suite.
#include "kit/bus/VornLiveActivityTile.h"

#include "kit/bus/VornJSONFields.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace vornkit {

namespace {

// Every Tone in declaration order; fromJSON searches it to map text back to the enum through
// rawValue.
constexpr VornLiveActivityTile::Tone kTones[] = {
    VornLiveActivityTile::Tone::neutral, VornLiveActivityTile::Tone::active,
    VornLiveActivityTile::Tone::success, VornLiveActivityTile::Tone::warning,
    VornLiveActivityTile::Tone::danger};

} // namespace

std::string_view rawValue(VornLiveActivityTile::Tone tone) {
    switch (tone) {
    case VornLiveActivityTile::Tone::neutral:
        return "neutral";
    case VornLiveActivityTile::Tone::active:
        return "active";
    case VornLiveActivityTile::Tone::success:
        return "success";
    case VornLiveActivityTile::Tone::warning:
        return "warning";
    case VornLiveActivityTile::Tone::danger:
        return "danger";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "neutral";
}

VornLiveActivityTile VornLiveActivityTile::make(VornSuiteApp app, VornTimePoint timestamp,
                                                std::int32_t senderPID, std::string titleEN,
                                                std::string titleTR, std::string primaryMetric,
                                                std::optional<std::string> secondaryMetric,
                                                std::optional<double> progress,
                                                std::string symbolName, Tone tone, int priority) {
    // std::clamp would pass NaN through, since every comparison with it is false, hence the
    // explicit check; 1.7 becomes 1.0, -0.2 becomes 0.0 and infinity becomes 1.0.
    if (progress) {
        // NaN has no place on a gauge; it reads as empty.
        progress = std::isnan(*progress) ? 0.0 : std::clamp(*progress, 0.0, 1.0);
    }
    if (symbolName.empty()) {
        // For example, vornTerm gets "terminal.fill".
        symbolName = std::string(defaultSymbolName(app));
    }
    // Aggregate initialisation, so the argument order must match the field order in the struct.
    return VornLiveActivityTile{app,
                                timestamp,
                                senderPID,
                                std::move(titleEN),
                                std::move(titleTR),
                                std::move(primaryMetric),
                                std::move(secondaryMetric),
                                progress,
                                std::move(symbolName),
                                tone,
                                priority};
}

bool VornLiveActivityTile::isFresh(VornTimePoint now, double maxAgeSeconds) const {
    const double age = std::chrono::duration<double>(now - timestamp).count();
    // The absolute value lets a timestamp slightly in the future, as from another process's clock,
    // count as fresh: 3 s ahead with a limit of 5 passes. A NaN limit makes every tile stale.
    return std::abs(age) <= maxAgeSeconds;
}

std::string VornLiveActivityTile::toJSON() const {
    nlohmann::json j{{"app", std::string(suiteAppName(app))},
                     {"timestamp", formatISO8601(timestamp)},
                     {"senderPID", senderPID},
                     {"titleEN", titleEN},
                     {"titleTR", titleTR},
                     {"primaryMetric", primaryMetric},
                     {"symbolName", symbolName},
                     {"tone", std::string(rawValue(tone))},
                     {"priority", priority}};
    if (secondaryMetric) {
        j["secondaryMetric"] = *secondaryMetric;
    }
    // A tile built without make may hold a non-finite progress, which JSON cannot represent, so
    // such a value is left out rather than written.
    if (progress && std::isfinite(*progress)) {
        j["progress"] = *progress;
    }
    // The replace handler writes invalid UTF-8 in any string as U+FFFD instead of throwing, so
    // toJSON does not fail on bad text, though such text does not come back byte for byte.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Every required key must be present with the exact JSON type, or the whole tile is rejected.
std::optional<VornLiveActivityTile> VornLiveActivityTile::fromJSON(const std::string& text) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return std::nullopt;
    }
    const auto appText = detail::jsonString(j, "app");
    const auto timestampText = detail::jsonString(j, "timestamp");
    // jsonInteger needs an integer JSON number, so a PID written as 12.0 is rejected.
    const auto pid = detail::jsonInteger(j, "senderPID");
    const auto titleEN = detail::jsonString(j, "titleEN");
    const auto titleTR = detail::jsonString(j, "titleTR");
    const auto primary = detail::jsonString(j, "primaryMetric");
    const auto symbol = detail::jsonString(j, "symbolName");
    const auto toneText = detail::jsonString(j, "tone");
    const auto priority = detail::jsonInteger(j, "priority");
    // The range checks come before the narrowing casts below, so an out-of-range PID or priority
    // is rejected rather than wrapped.
    if (!appText || !timestampText || !pid || !titleEN || !titleTR || !primary || !symbol ||
        !toneText || !priority || *pid < INT32_MIN || *pid > INT32_MAX || *priority < INT32_MIN ||
        *priority > INT32_MAX) {
        return std::nullopt;
    }
    const auto app = suiteAppFromName(*appText);
    const auto timestamp = parseISO8601(*timestampText);
    // The tone must match a raw value exactly, so "Active" is rejected.
    const auto tone = std::find_if(std::begin(kTones), std::end(kTones),
                                   [&](Tone t) { return rawValue(t) == *toneText; });
    if (!app || !timestamp || tone == std::end(kTones)) {
        return std::nullopt;
    }
    VornLiveActivityTile tile{
        *app,    *timestamp, static_cast<std::int32_t>(*pid), *titleEN, *titleTR, *primary, {}, {},
        *symbol, *tone,      static_cast<int>(*priority)};
    // An absent or null optional key leaves the field empty; any other non-string type rejects the
    // tile.
    if (const auto it = j.find("secondaryMetric"); it != j.end() && !it->is_null()) {
        if (!it->is_string()) {
            return std::nullopt;
        }
        tile.secondaryMetric = it->get<std::string>();
    }
    if (const auto it = j.find("progress"); it != j.end() && !it->is_null()) {
        if (!it->is_number()) {
            return std::nullopt;
        }
        // Integers are accepted as numbers, and the value is not clamped here, so 1.5 is read back
        // as 1.5.
        tile.progress = it->get<double>();
    }
    return tile;
}

} // namespace vornkit
