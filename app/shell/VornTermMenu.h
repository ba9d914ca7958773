// The studio's own "VornTerm" menu: its commands, keys and bilingual titles.
#pragma once

#include "app/studio/TermStudioViewModel.h"
#include "kit/shell/VornAppMenuController.h"
#include "kit/shell/VornCustomMenu.h"

#include <functional>
#include <memory>

namespace vornterm {

// `openStudioWindow` brings the studio window forward (creating it on first use).
vornkit::VornCustomMenu makeVornTermMenu(std::weak_ptr<TermStudioViewModel> model,
                                         std::function<void()> openStudioWindow);

// The whole main menu: application, Edit and Window menus, the "VornTerm" menu, the language
// submenu, and the settings item when `openSettings` is set. The menus carry every studio key
// but tab switching, which the window keeps.
vornkit::VornAppMenuConfiguration
makeVornTermMenuConfiguration(std::weak_ptr<TermStudioViewModel> model,
                              std::function<void()> openStudioWindow,
                              std::function<void()> openSettings);

// What Clear Terminal does to the focused pane: clears its screen and forgets its search hits.
void clearFocusedTerminal(TermStudioViewModel& model);

} // namespace vornterm
