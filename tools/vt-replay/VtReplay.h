// Replays byte files through the screen model and reports the final state as one JSON object.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vornterm {

// Processes the arguments in order (files, operations, searches) and writes the JSON report to
// `out`. Returns 0, or 2 after a message on `err` for a bad argument or an unreadable file.
int runVtReplay(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err);

} // namespace vornterm
