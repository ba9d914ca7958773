// The bytes a program that asked for mouse reports gets for a press, release, motion or wheel
// notch: the classic form (CSI M and three bytes), SGR (CSI < … M/m) or the decimal urxvt form.
#pragma once

#include <QFlags>
#include <Qt>
#include <optional>
#include <string>

namespace vornterm::TerminalMouseReport {

enum class Tracking { off, x10, normal, buttonEvent, anyEvent };
enum class Encoding { classic, sgr, urxvt };
enum class Kind { press, release, motion };

// Buttons as reports number them.
inline constexpr int kLeft = 0;
inline constexpr int kMiddle = 1;
inline constexpr int kRight = 2;
inline constexpr int kNoButton = 3;
inline constexpr int kWheelUp = 64;
inline constexpr int kWheelDown = 65;

// Whether a program with this tracking hears of the event at all.
bool wants(Tracking tracking, Kind kind, bool buttonHeld);

// The report for an event on a cell (0-based column and row), or nothing when the tracking does
// not report it or the classic form cannot carry the position.
std::optional<std::string> encode(Tracking tracking, Encoding encoding, Kind kind, int button,
                                  Qt::KeyboardModifiers modifiers, int col, int row);

} // namespace vornterm::TerminalMouseReport
