// The program's own main menu attached to a studio window, for tests that press the keys it
// carries.
#pragma once

#include "app/shell/VornTermMenu.h"
#include "kit/qt/VornQtMenuBackend.h"
#include "kit/shell/VornAppMenuController.h"

#include <QMainWindow>
#include <memory>

namespace vornterm::testing {

struct StudioMenuBar {
    StudioMenuBar(const std::shared_ptr<TermStudioViewModel>& model, QMainWindow& window)
        : controller(backend, makeVornTermMenuConfiguration(model, {}, {})) {
        backend.attachTo(&window);
    }

    vornkit::qt::VornQtMenuBackend backend;
    vornkit::VornAppMenuController controller;
};

} // namespace vornterm::testing
