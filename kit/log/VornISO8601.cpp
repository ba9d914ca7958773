// ISO 8601 internet date-time text in UTC, with or without milliseconds.
#include "kit/log/VornISO8601.h"

#include <cstdio>

namespace vornkit {

namespace {

// Flooring to days keeps the time of day non-negative before 1970: one second before the epoch
// gives day -1 and 23:59:59, so the text is 1969-12-31T23:59:59.
std::string formatDateTime(std::chrono::sys_seconds seconds) {
    const auto days = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss time{seconds - days};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return buffer;
}

// Reads exactly width digits starting at pos, with no sign. Returns false when the text is too
// short or any character is not a digit.
bool readNumber(std::string_view text, std::size_t pos, std::size_t width, int& out) {
    if (pos + width > text.size()) {
        return false;
    }
    int value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

} // namespace

std::string formatISO8601WithMilliseconds(VornTimePoint time) {
    // Both floors round towards the past, so the fraction is always 0..999, even before the epoch:
    // 08:15:02.1239 gives ".123".
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(time);
    const auto seconds = std::chrono::floor<std::chrono::seconds>(millis);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", int((millis - seconds).count()));
    return formatDateTime(seconds) + fraction + "Z";
}

std::string formatISO8601(VornTimePoint time) {
    return formatDateTime(std::chrono::floor<std::chrono::seconds>(time)) + "Z";
}

std::optional<VornTimePoint> parseISO8601(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The size test guards indexes 0..19. The zone checks below then allow only lengths 20 (with
    // "Z") and 25 (with an offset).
    if (text.size() < 20 || !readNumber(text, 0, 4, year) || text[4] != '-' ||
        !readNumber(text, 5, 2, month) || text[7] != '-' || !readNumber(text, 8, 2, day) ||
        (text[10] != 'T' && text[10] != 't') || !readNumber(text, 11, 2, hour) || text[13] != ':' ||
        !readNumber(text, 14, 2, minute) || text[16] != ':' || !readNumber(text, 17, 2, second)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{unsigned(month)},
                                           std::chrono::day{unsigned(day)}};
    // A second of 60 is accepted and rolls into the next minute through the addition below:
    // 23:59:60Z becomes 00:00:00 of the next day.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    int offsetMinutes = 0;
    const std::string_view zone = text.substr(19);
    if (zone == "Z" || zone == "z") {
        offsetMinutes = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int oh = 0, om = 0;
        if (!readNumber(zone, 1, 2, oh) || !readNumber(zone, 4, 2, om) || oh > 23 || om > 59) {
            return std::nullopt;
        }
        // The offset is subtracted to reach UTC: 10:00:00+02:00 gives offsetMinutes 120, which
        // yields 08:00:00Z.
        offsetMinutes = (zone[0] == '+' ? 1 : -1) * (oh * 60 + om);
    } else {
        return std::nullopt;
    }
    const auto local = std::chrono::sys_days{date} + std::chrono::hours{hour} +
                       std::chrono::minutes{minute} + std::chrono::seconds{second};
    // The clock counts nanoseconds: a year it cannot hold would wrap to another date.
    const std::chrono::sys_seconds instant = local - std::chrono::minutes{offsetMinutes};
    // The bounds are rounded inwards so that any accepted instant converts to the nanosecond time
    // point without leaving its range.
    constexpr auto earliest = std::chrono::ceil<std::chrono::seconds>(VornTimePoint::min());
    constexpr auto latest = std::chrono::floor<std::chrono::seconds>(VornTimePoint::max());
    if (instant < earliest || instant > latest) {
        return std::nullopt;
    }
    return VornTimePoint{instant};
}

} // namespace vornkit
