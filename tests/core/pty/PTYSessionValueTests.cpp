// PTYSessionState equality and PTYSessionError's fixed description texts.
#include "core/pty/PTYChildProcess.h"
#include "core/pty/PTYSessionError.h"
#include "core/pty/PTYSessionState.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace vornterm {
namespace {

// Each case pairs an error factory with its full expected text; the errno cases show the number
// and the system message, and ENOENT and EACCES are 2 and 13 on Linux.
TEST(PTYSessionErrorTest, descriptionsAreTheFixedEnglishTexts) {
    struct Case {
        PTYSessionError error;
        const char* description;
    };
    const Case cases[] = {
        {PTYSessionError::openPTYFailed(ENOENT),
         "Failed to allocate POSIX pseudo-terminal (errno 2: No such file or directory)."},
        {PTYSessionError::executableNotFound("/bin/zsh"),
         "Executable not found or not executable: /bin/zsh"},
        {PTYSessionError::spawnFailed(EACCES), "posix_spawn failed (errno 13: Permission denied)."},
        {PTYSessionError::alreadyRunning(), "PTY session is already running."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.description(), c.description);
    }
}

// The default state equals idle, and two states are equal only when both their kind and their
// payload match, so running(7) differs from running(8) and from exited(7).
TEST(PTYSessionStateTest, equalityComparesCaseAndPayload) {
    EXPECT_EQ(PTYSessionState(), PTYSessionState::idle());
    EXPECT_EQ(PTYSessionState::running(7), PTYSessionState::running(7));
    EXPECT_NE(PTYSessionState::running(7), PTYSessionState::running(8));
    EXPECT_NE(PTYSessionState::exited(7), PTYSessionState::running(7));
    EXPECT_NE(PTYSessionState::failed("a"), PTYSessionState::failed("b"));
    EXPECT_TRUE(PTYSessionState::running(1).isRunning());
    EXPECT_FALSE(PTYSessionState::exited(0).isRunning());
}

// Wait statuses follow the shell convention: a normal exit keeps its code in the second byte (3 <<
// 8 gives 3). A signal death gives 128 plus the signal, so 9 gives 137, and signal 1 with the
// core-dump bit 0x80 still gives 129.
TEST(PTYChildProcessTest, waitStatusDecodesToShellStyleCodes) {
    EXPECT_EQ(detail::exitCodeFromWaitStatus(3 << 8), 3);
    EXPECT_EQ(detail::exitCodeFromWaitStatus(255 << 8), 255);
    EXPECT_EQ(detail::exitCodeFromWaitStatus(9), 137);
    EXPECT_EQ(detail::exitCodeFromWaitStatus(1 | 0x80), 129); // hang-up with a core flag
}

} // namespace
} // namespace vornterm
