// The studio's own "VornTerm" menu: its commands, keys and bilingual titles.
#pragma once

#include "app/studio/TermStudioViewModel.h"
#include "kit/shell/VornCustomMenu.h"

#include <functional>
#include <memory>

namespace vornterm {

// `openStudioWindow` brings the studio window forward (creating it on first use).
vornkit::VornCustomMenu makeVornTermMenu(std::weak_ptr<TermStudioViewModel> model,
                                         std::function<void()> openStudioWindow);

// What Clear Terminal does to the focused pane: clears its screen and forgets its search hits.
void clearFocusedTerminal(TermStudioViewModel& model);

} // namespace vornterm
