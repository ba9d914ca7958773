// vornterm-askpass PROMPT
//
// The askpass program of ssh clients started by VornTerm. It asks the VornTerm that started the
// client (over the socket and with the one-time token in its environment) for the host's stored
// secret. Whatever VornTerm declines goes to the user: on the client's terminal when it has one
// (ssh with SSH_ASKPASS_REQUIRE=force never asks there itself), else it is reported on standard
// error, which a background client's supervisor shows, and the prompt stays unanswered.
#include "core/askpass/SSHAskpassPrompt.h"
#include "core/askpass/SSHAskpassWire.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace vornterm;

// Longer answers typed on the terminal are cut here, as ssh's own reader does at 1024.
constexpr std::size_t kTypedAnswerLimit = 8192;
// Longer than the keyring's own deadline, so a slow keyring is declined by VornTerm first.
constexpr int kReplyTimeoutSeconds = 10;

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void wipe(std::string& text) {
    ::explicit_bzero(text.data(), text.size());
    text.clear();
}

std::string environmentValue(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr ? value : "";
}

std::optional<std::string> askVornTerm(std::string_view prompt) {
    const std::string socketPath = environmentValue(SSHAskpassWire::kSocketVariable);
    const std::string token = environmentValue(SSHAskpassWire::kTokenVariable);
    const std::string host = environmentValue(SSHAskpassWire::kHostVariable);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || token.empty() || host.empty() ||
        socketPath.size() >= sizeof address.sun_path || token.find('\n') != std::string::npos ||
        host.find('\n') != std::string::npos) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    const timeval timeout{kReplyTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    std::string request(SSHAskpassWire::kRequestHeader);
    request += token + "\n" + host + "\n";
    request += prompt.substr(0, SSHAskpassWire::kPromptLimit);
    SSHAskpassWire::sendAll(fd, request);
    ::shutdown(fd, SHUT_WR);
    std::string reply = SSHAskpassWire::receiveUpTo(fd, SSHAskpassWire::kSecretLimit + 1);
    ::close(fd);
    if (reply.size() < 2 || reply.size() > SSHAskpassWire::kSecretLimit + 1 ||
        reply.front() != SSHAskpassWire::kAnswer) {
        wipe(reply);
        return std::nullopt;
    }
    std::string secret = reply.substr(1);
    wipe(reply);
    return secret;
}

// The terminal settings to put back if a signal ends us while echo is off.
int g_terminal = -1;
termios g_savedTerminal{};
volatile sig_atomic_t g_hasSavedTerminal = 0;

void restoreTerminalAndDie(int signalNumber) {
    if (g_hasSavedTerminal != 0) {
        ::tcsetattr(g_terminal, TCSAFLUSH, &g_savedTerminal);
    }
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Asks on the controlling terminal the way ssh itself would: the prompt as given, echo off unless
// it is a yes/no question. Exit code 0 with the answer on standard output, 1 when nobody answered.
int askUser(std::string_view prompt, SSHAskpassPromptKind kind) {
    g_terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (g_terminal < 0) {
        std::string line(SSHAskpassWire::kUnansweredPrefix);
        line += SSHAskpassPrompt::summary(prompt);
        line += "\n";
        writeAll(STDERR_FILENO, line);
        return 1;
    }
    const bool echo = kind == SSHAskpassPromptKind::confirmation;
    if (!echo && ::tcgetattr(g_terminal, &g_savedTerminal) == 0) {
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
            ::signal(signalNumber, restoreTerminalAndDie);
        }
        g_hasSavedTerminal = 1;
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(g_terminal, TCSAFLUSH, &quiet);
    }
    writeAll(g_terminal, "\r");
    writeAll(g_terminal, prompt);
    std::string answer;
    bool ended = false;
    for (;;) {
        char c = 0;
        const ssize_t count = ::read(g_terminal, &c, 1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        if (c == '\n' || c == '\r') {
            ended = true;
            break;
        }
        if (answer.size() < kTypedAnswerLimit) {
            answer.push_back(c);
        }
    }
    if (g_hasSavedTerminal != 0) {
        ::tcsetattr(g_terminal, TCSAFLUSH, &g_savedTerminal);
        g_hasSavedTerminal = 0;
    }
    ::close(g_terminal);
    if (!ended) {
        wipe(answer);
        return 1;
    }
    answer.push_back('\n');
    writeAll(STDOUT_FILENO, answer);
    wipe(answer);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view prompt = argc > 1 ? argv[1] : "";
    const SSHAskpassPromptKind kind = SSHAskpassPrompt::classify(prompt);
    // A notice (such as "touch your security key") is shown while ssh waits; nothing is read.
    if (environmentValue("SSH_ASKPASS_PROMPT") == "none") {
        const int terminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (terminal >= 0) {
            writeAll(terminal, "\r");
            writeAll(terminal, prompt);
            writeAll(terminal, "\r\n");
            ::close(terminal);
        }
        return 0;
    }
    if (SSHAskpassPrompt::isAnswerable(kind)) {
        if (auto secret = askVornTerm(prompt)) {
            secret->push_back('\n');
            writeAll(STDOUT_FILENO, *secret);
            wipe(*secret);
            return 0;
        }
    }
    return askUser(prompt, kind);
}
