// Port for the mirror of every log entry in the system log.
#pragma once

#include "kit/log/VornLogLevel.h"

#include <string>

namespace vornkit {

class VornSystemLog {
public:
    virtual ~VornSystemLog() = default;
    // Receives the entry's category and its already redacted message. Must not throw or block.
    virtual void write(VornLogLevel level, const std::string& category,
                       const std::string& message) = 0;
};

} // namespace vornkit
