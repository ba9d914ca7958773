// Runs the askpass helper with captured output, the way ssh does.
#include "tests/core/askpass/AskpassTestSupport.h"

#include "core/ssh/TermUUID.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

// An entry with no '=' counts as a name on its own, since find returns npos and substr then takes
// the whole text.
extern char** environ;

namespace vornterm::testing {

HelperRun runAskpassHelper(const std::string& prompt,
                           const std::map<std::string, std::string>& environment, bool viaShell) {
    // The child's environment is ours minus every variable that `environment` names, followed by
    // the given pairs, so each overridden name appears once with the new value; for example, with
    // {TERM: xterm}, an inherited TERM=dumb is dropped and TERM=xterm is appended.
    std::vector<std::string> strings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!environment.contains(std::string(text.substr(0, text.find('='))))) {
            strings.emplace_back(text);
        }
    }
    for (const auto& [name, value] : environment) {
        strings.push_back(name + "=" + value);
    }
    // These pointers point into `strings`, which lives until the function returns; exec-style
    // calls need the null entry at the end.
    std::vector<char*> envp;
    for (auto& entry : strings) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    // In shell mode $0 is the helper and $1 the prompt; the trailing `exit $?` keeps the shell
    // from replacing itself with its last command, so the helper stays a grandchild and its exit
    // code is passed on.
    std::vector<std::string> arguments =
        viaShell ? std::vector<std::string>{"/bin/sh", "-c", "\"$0\" \"$1\"; exit $?",
                                            kAskpassHelperPath, prompt}
                 : std::vector<std::string>{kAskpassHelperPath, prompt};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int out[2];
    int err[2];
    HelperRun run;
    // If either pipe fails, the result keeps exitCode -1 and empty output.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so the helper cannot read an answer from a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so argv[0] must be a path: /bin/sh or the helper's absolute
    // path.
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    ::close(err[1]);
    if (rc == 0) {
        pollfd entries[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        int open = 2;
        // Both pipes are read, so the helper never blocks on a full one; the loop ends when both
        // reach end of file or after 20 s with no activity.
        while (open > 0 && ::poll(entries, 2, 20000) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (entries[i].fd < 0 || entries[i].revents == 0) {
                    continue;
                }
                char buffer[4096];
                const ssize_t count = ::read(entries[i].fd, buffer, sizeof buffer);
                // Zero means end of file and a negative count means an error: either way, an fd of
                // -1 makes poll ignore the entry from then on.
                if (count <= 0) {
                    entries[i].fd = -1;
                    --open;
                } else {
                    (i == 0 ? run.output : run.errors).append(buffer, std::size_t(count));
                }
            }
        }
        int status = 0;
        // Retried on EINTR, so a signal cannot leave the child unreaped.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child killed by a signal reports 128 plus the signal number, as shells do; SIGKILL
        // (9), for example, gives 137.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(out[0]);
    ::close(err[0]);
    return run;
}

SSHHostProfile keyringHost(const std::string& hostname, std::int64_t port,
                           const std::string& user) {
    return SSHHostProfile(TermUUID::generate(), "test host " + hostname, hostname, port, user, {},
                          {}, "General", {}, false, 0, SSHHostColorTag::indigo, {}, true);
}

} // namespace vornterm::testing
