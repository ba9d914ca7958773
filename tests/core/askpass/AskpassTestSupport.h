// Running the askpass helper the way ssh does, for the broker and end-to-end tests.
#pragma once

#include "core/ssh/SSHHostProfile.h"

#include <map>
#include <string>
#include <vector>

namespace vornterm::testing {

inline const std::string kAskpassHelperPath =
    std::string(VORNTERM_BINARY_DIR) + "/app/vornterm-askpass";

struct HelperRun {
    int exitCode = -1;
    std::string output; // standard output: what ssh would take as the answer
    std::string errors; // standard error
};

// Runs the helper with the prompt as its argument and `environment` laid over ours, in a session
// of its own (so without a terminal, like a tunnel's client). Through a shell when `viaShell`, so
// that it is this process's grandchild, as under ssh.
HelperRun runAskpassHelper(const std::string& prompt,
                           const std::map<std::string, std::string>& environment,
                           bool viaShell = true);

// A host that keeps its secret in the keyring and logs in with it.
SSHHostProfile keyringHost(const std::string& hostname = "127.0.0.1", std::int64_t port = 22,
                           const std::string& user = "root");

} // namespace vornterm::testing
