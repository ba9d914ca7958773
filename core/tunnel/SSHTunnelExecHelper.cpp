// vornterm-tunnel-exec PARENT-PID EXECUTABLE ARGV0 [ARGUMENTS...]
//
// Starts a tunnel client that ends with VornTerm: asks the kernel for SIGTERM when the spawning
// thread goes (so a SIGKILLed VornTerm frees its forwarded ports), checks that the parent is still
// the one that spawned us (it may have died before the request took effect), then becomes the
// client. The setting survives exec, so the client itself carries it.
//
// Descriptor 3, when open, reports an exec failure to the spawner as the errno value (an int);
// it is closed on a successful exec, which the spawner reads as end of file.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kStatusDescriptor = 3;
constexpr int kUsageExit = 127;

void reportFailure(int errorNumber) {
    const ssize_t ignored = ::write(kStatusDescriptor, &errorNumber, sizeof errorNumber);
    (void)ignored;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        const char usage[] = "usage: vornterm-tunnel-exec PARENT-PID EXECUTABLE ARGV0 [ARGS...]\n";
        const ssize_t ignored = ::write(2, usage, sizeof usage - 1);
        (void)ignored;
        return kUsageExit;
    }
    char* end = nullptr;
    errno = 0;
    const long parent = std::strtol(argv[1], &end, 10);
    if (errno != 0 || end == argv[1] || *end != '\0' || parent <= 1) {
        reportFailure(EINVAL);
        return kUsageExit;
    }
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
        reportFailure(errno);
        return kUsageExit;
    }
    // Reparented already: VornTerm ended before the request above, so no signal will come.
    if (::getppid() != static_cast<pid_t>(parent)) {
        reportFailure(ESRCH);
        return 128 + SIGTERM;
    }
    ::fcntl(kStatusDescriptor, F_SETFD, FD_CLOEXEC);
    ::execv(argv[2], argv + 3);
    const int execError = errno;
    reportFailure(execError);
    const char* reason = std::strerror(execError);
    const ssize_t ignored = ::write(2, reason, std::strlen(reason));
    (void)ignored;
    return kUsageExit;
}
