// Test helper: a host profile with plain values, to be adjusted field by field in each case.
#pragma once

#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/SSHTunnelRule.h"

namespace vornterm::testing {

inline SSHHostProfile plainProfile(std::string hostname = "web1") {
    return SSHHostProfile(TermUUID::generate(), "Web", std::move(hostname), 22, "", "", "",
                          "General", {}, false, 0, SSHHostColorTag::indigo, "", false);
}

inline SSHTunnelRule plainRule(SSHTunnelKind kind = SSHTunnelKind::local) {
    return SSHTunnelRule(TermUUID::generate(), "DB", TermUUID::generate(), kind, "127.0.0.1", 8080,
                         "db.internal", 5432, true);
}

} // namespace vornterm::testing
