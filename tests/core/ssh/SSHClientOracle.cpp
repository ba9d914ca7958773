// Spawns "/usr/bin/ssh -G" with an argument vector and reads back the resolved options.
#include "SSHClientOracle.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace vornterm::testing {

namespace fs = std::filesystem;

std::string SSHResolvedConfig::first(const std::string& key) const {
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

// equal_range returns equal keys in insertion order, which is the order ssh printed them.
std::vector<std::string> SSHResolvedConfig::all(const std::string& key) const {
    std::vector<std::string> list;
    const auto [begin, end] = values.equal_range(key);
    for (auto it = begin; it != end; ++it) {
        list.push_back(it->second);
    }
    return list;
}

// mkdtemp rewrites the X's in place and creates the directory with mode 0700; a failure throws, so
// no test runs against a missing directory.
TemporaryDirectory::TemporaryDirectory(const std::string& parent) {
    std::string pattern = parent + "/vornterm-ssh-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed in " + parent);
    }
    m_path = pattern;
}

// Errors are ignored through the error_code overload, so removal never throws from the destructor.
TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string TemporaryDirectory::writeFile(const std::string& relativePath,
                                          const std::string& contents) const {
    const fs::path file = fs::path(m_path) / relativePath;
    // Creating the parent folders first lets relative paths such as "My Keys/id" name files in
    // folders that do not exist yet.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
    return file.string();
}

SSHResolvedConfig resolveWithSSH(const std::vector<std::string>& leading,
                                 const std::vector<std::string>& arguments,
                                 const std::string& home) {
    // The final vector is "/usr/bin/ssh", "-G", then leading, then arguments, each as its own
    // element with no shell splitting.
    std::vector<std::string> argv{"/usr/bin/ssh", "-G"};
    argv.insert(argv.end(), leading.begin(), leading.end());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argvPointers;
    // data() gives a writable pointer to each string's characters; the pointers stay valid because
    // argv is not changed after this loop.
    for (auto& argument : argv) {
        argvPointers.push_back(argument.data());
    }
    argvPointers.push_back(nullptr);
    // Only these three variables reach the child, and LC_ALL=C keeps the client's messages in the
    // C locale.
    std::vector<std::string> environment{"HOME=" + home, "PATH=/usr/bin:/bin", "LC_ALL=C"};
    std::vector<char*> environmentPointers;
    for (auto& entry : environment) {
        environmentPointers.push_back(entry.data());
    }
    environmentPointers.push_back(nullptr);

    int pipeFDs[2];
    // O_CLOEXEC makes both original pipe ends close at exec; adddup2 gives the child a copy on
    // descriptor 1, which dup2 leaves open across exec.
    if (::pipe2(pipeFDs, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Diagnostics go to a file so that only the resolved options are parsed from the pipe.
    char errorPath[] = "/tmp/vornterm-ssh-stderr-XXXXXX";
    const int errorFD = ::mkstemp(errorPath);
    if (errorFD < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so the client can never wait for typed input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFDs[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errorFD, 2);
    pid_t pid = -1;
    const int spawnStatus = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr,
                                          argvPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFDs[1]);
    SSHResolvedConfig result;
    // On spawn failure exitStatus stays -1 and values stays empty, so a test asserting status 0
    // fails and shows the message in output.
    if (spawnStatus != 0) {
        ::close(pipeFDs[0]);
        ::close(errorFD);
        ::unlink(errorPath);
        result.output = "posix_spawn failed";
        return result;
    }
    char buffer[4096];
    // Reads until end of file, retrying when a signal interrupts a read; any other read error ends
    // the loop.
    while (true) {
        const ssize_t got = ::read(pipeFDs[0], buffer, sizeof buffer);
        if (got > 0) {
            result.output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeFDs[0]);
    int status = 0;
    // Retries waitpid while a signal interrupts it, so the child is always reaped before its
    // status is read.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit yields its code, and a signal death yields 128 plus the signal.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream errorFile(errorPath, std::ios::binary);
    result.errors.assign(std::istreambuf_iterator<char>(errorFile), {});
    ::close(errorFD);
    ::unlink(errorPath);

    // Each line is split at its first space into key and value, so "identityfile ~/.ssh/id_rsa"
    // stores key "identityfile"; lines without a space are skipped, and a trailing newline adds no
    // empty line.
    std::size_t start = 0;
    while (start < result.output.size()) {
        std::size_t end = result.output.find('\n', start);
        if (end == std::string::npos) {
            end = result.output.size();
        }
        const std::string line = result.output.substr(start, end - start);
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) {
            result.values.emplace(line.substr(0, space), line.substr(space + 1));
        }
        start = end + 1;
    }
    return result;
}

// Only the execute permission is checked; the client is not run here.
bool sshClientAvailable() {
    return ::access("/usr/bin/ssh", X_OK) == 0;
}

} // namespace vornterm::testing
