// The life state of a pseudo-terminal session: idle, running(pid), exited(code) or failed(message).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace vornterm {

class PTYSessionState {
public:
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct Running {
        std::int32_t pid = -1;
        friend bool operator==(const Running&, const Running&) = default;
    };
    struct Exited {
        std::int32_t code = 0;
        friend bool operator==(const Exited&, const Exited&) = default;
    };
    struct Failed {
        std::string message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using Value = std::variant<Idle, Running, Exited, Failed>;

    enum class Kind { idle, running, exited, failed };

    PTYSessionState() = default;

    static PTYSessionState idle() { return PTYSessionState(Idle{}); }
    static PTYSessionState running(std::int32_t pid) { return PTYSessionState(Running{pid}); }
    static PTYSessionState exited(std::int32_t code) { return PTYSessionState(Exited{code}); }
    static PTYSessionState failed(std::string message) {
        return PTYSessionState(Failed{std::move(message)});
    }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    const Value& value() const { return m_value; }
    bool isRunning() const { return kind() == Kind::running; }

    // The payload of the matching case, or nothing for the other cases.
    std::optional<std::int32_t> pid() const;
    std::optional<std::int32_t> exitCode() const;
    std::optional<std::string> failureMessage() const;

    // A readable form for logs and test output, e.g. "running(4242)" or "exited(3)".
    std::string debugDescription() const;

    friend bool operator==(const PTYSessionState&, const PTYSessionState&) = default;

private:
    explicit PTYSessionState(Value value)
        : m_value(std::move(value)) {}

    Value m_value;
};

} // namespace vornterm
