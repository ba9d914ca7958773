// The studio model's clipboard port on QClipboard.
#pragma once

#include "app/studio/TermClipboardPort.h"

namespace vornterm {

class TermQtClipboard : public TermClipboardPort {
public:
    void setText(const std::string& text) override;
    std::string text() const override;
};

} // namespace vornterm
