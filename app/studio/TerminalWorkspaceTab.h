// One workspace tab: a primary pane and, when split, a secondary pane with its arrangement.
#pragma once

#include "app/studio/TerminalPaneSession.h"
#include "app/studio/TerminalSplitMode.h"
#include "core/ssh/TermUUID.h"

#include <memory>

namespace vornterm {

// A value identified by its id; a tab without a secondary pane is always single.
struct TerminalWorkspaceTab {
    TermUUID id;
    std::shared_ptr<TerminalPaneSession> primaryPane;
    std::shared_ptr<TerminalPaneSession> secondaryPane; // null: single-pane tab
    TerminalSplitMode splitMode = TerminalSplitMode::single;

    bool contains(const TermUUID& paneID) const {
        return (primaryPane && primaryPane->id() == paneID) ||
               (secondaryPane && secondaryPane->id() == paneID);
    }

    friend bool operator==(const TerminalWorkspaceTab&, const TerminalWorkspaceTab&) = default;
};

} // namespace vornterm
