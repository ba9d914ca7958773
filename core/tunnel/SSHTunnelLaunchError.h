// Why the ssh client of a tunnel could not be started: the system error of the launch.
#pragma once

#include <string>

namespace vornterm {

class SSHTunnelLaunchError {
public:
    SSHTunnelLaunchError(std::string executablePath, int errorNumber)
        : m_executablePath(std::move(executablePath))
        , m_errorNumber(errorNumber) {}

    const std::string& executablePath() const { return m_executablePath; }
    // The errno value reported by the failing call.
    int errorNumber() const { return m_errorNumber; }

    // "Could not start /usr/bin/ssh: No such file or directory."
    std::string description() const;

    friend bool operator==(const SSHTunnelLaunchError&, const SSHTunnelLaunchError&) = default;

private:
    std::string m_executablePath;
    int m_errorNumber;
};

} // namespace vornterm
