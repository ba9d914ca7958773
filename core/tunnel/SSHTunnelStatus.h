// The live status of one tunnel: active with its pid, an error with its message, stopped,
// connecting.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace vornterm {

class SSHTunnelStatus {
public:
    enum class Kind { active, error, stopped, connecting };
    using Timestamp = std::chrono::system_clock::time_point;

    static SSHTunnelStatus active(std::int32_t pid, Timestamp startedAt);
    static SSHTunnelStatus error(std::string message);
    static SSHTunnelStatus stopped();
    static SSHTunnelStatus connecting();

    Kind kind() const { return m_kind; }
    // The payload of active; 0 and the epoch otherwise.
    std::int32_t pid() const { return m_pid; }
    Timestamp startedAt() const { return m_startedAt; }
    // The payload of error; empty otherwise.
    const std::string& message() const { return m_message; }

    // True for active and connecting.
    bool isRunning() const;
    // The pid while active, nothing otherwise.
    std::optional<std::int32_t> activePID() const;

    // Case and payload.
    friend bool operator==(const SSHTunnelStatus&, const SSHTunnelStatus&) = default;

private:
    SSHTunnelStatus(Kind kind, std::int32_t pid, Timestamp startedAt, std::string message)
        : m_kind(kind)
        , m_pid(pid)
        , m_startedAt(startedAt)
        , m_message(std::move(message)) {}

    Kind m_kind;
    std::int32_t m_pid;
    Timestamp m_startedAt;
    std::string m_message;
};

// "active(pid 42)", "error(Permission denied (publickey).)", "stopped", "connecting".
std::ostream& operator<<(std::ostream& out, const SSHTunnelStatus& status);

} // namespace vornterm
