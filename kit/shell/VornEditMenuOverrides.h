// The editing actions a product may take over from the focused view.
#pragma once

#include <functional>

namespace vornkit {

// Each given function replaces the standard editing action of its item; canUndo and canRedo
// then decide whether Undo and Redo are enabled. Duplicate exists only with its override.
struct VornEditMenuOverrides {
    std::function<void()> undo;
    std::function<bool()> canUndo;
    std::function<void()> redo;
    std::function<bool()> canRedo;
    std::function<void()> cut;
    std::function<void()> copy;
    std::function<void()> paste;
    std::function<void()> duplicate;
    std::function<void()> selectAll;
};

} // namespace vornkit
