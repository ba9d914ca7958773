// A top-level menu of the product: its title and its elements.
#pragma once

#include "kit/shell/VornMenuElement.h"

#include <vector>

namespace vornkit {

struct VornCustomMenu {
    VornMenuElement::TitleFunction title;
    std::vector<VornMenuElement> elements;
};

} // namespace vornkit
