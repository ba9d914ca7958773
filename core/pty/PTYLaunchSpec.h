// What to run on a pseudo-terminal: program, arguments, environment overrides, directory and size.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vornterm {

struct PTYLaunchSpec {
    static constexpr std::int64_t kMinimumRows = 2;
    static constexpr std::int64_t kMinimumCols = 10;

    std::string executablePath;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    std::optional<std::string> workingDirectory;
    std::int64_t initialRows = kMinimumRows;
    std::int64_t initialCols = kMinimumCols;

    PTYLaunchSpec() = default;

    // Rows below 2 become 2 and columns below 10 become 10.
    PTYLaunchSpec(std::string executablePath, std::vector<std::string> arguments,
                  std::map<std::string, std::string> environment,
                  std::optional<std::string> workingDirectory, std::int64_t initialRows,
                  std::int64_t initialCols);

    // A login shell ("-l"). A path that is not an executable file falls back to the user's login
    // shell from the password database, else "/bin/sh"; no directory means the home directory.
    static PTYLaunchSpec localShell(std::string shellPath,
                                    std::optional<std::string> workingDirectory, std::int64_t rows,
                                    std::int64_t cols);

    friend bool operator==(const PTYLaunchSpec&, const PTYLaunchSpec&) = default;
};

namespace detail {
// True when the path names a regular file that this process may execute.
bool isExecutableFile(const std::string& path);
} // namespace detail

} // namespace vornterm
