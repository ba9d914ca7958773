// The studio model's way to the general clipboard.
#pragma once

#include <string>

namespace vornterm {

// The general clipboard, plain text only. UI thread.
class TermClipboardPort {
public:
    virtual ~TermClipboardPort() = default;
    // Clears the clipboard and puts the text on it.
    virtual void setText(const std::string& text) = 0;
    virtual std::string text() const = 0;
};

} // namespace vornterm
