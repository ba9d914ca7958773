// Raw values of the split modes.
#include "app/studio/TerminalSplitMode.h"

namespace vornterm {

// Gives each mode its stored text. The trailing return only runs for a value outside the three
// enumerators, and such a value falls back to "single".
std::string_view rawValue(TerminalSplitMode mode) {
    switch (mode) {
    case TerminalSplitMode::single:
        return "single";
    case TerminalSplitMode::horizontal:
        return "horizontal";
    case TerminalSplitMode::vertical:
        return "vertical";
    }
    return "single";
}

// Inverts rawValue by trying each mode in turn. Unknown or empty text gives nullopt rather than a
// default mode.
std::optional<TerminalSplitMode> splitModeFromRawValue(std::string_view raw) {
    for (auto mode :
         {TerminalSplitMode::single, TerminalSplitMode::horizontal, TerminalSplitMode::vertical}) {
        if (rawValue(mode) == raw) {
            return mode;
        }
    }
    return std::nullopt;
}

} // namespace vornterm
