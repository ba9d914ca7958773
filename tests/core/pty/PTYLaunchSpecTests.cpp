// PTYLaunchSpec: size floors and the local login-shell factory with its Linux fallbacks.
#include "PTYTestSupport.h"
#include "core/pty/PTYLaunchSpec.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace vornterm {
namespace {

// Checks that PTYLaunchSpec raises rows and columns to floors of 2 and 10, both in its constructor
// and in the localShell factory. It also checks that localShell builds a login shell: argument
// "-l", an empty environment, and the requested directory or else the account's home directory. An
// unusable shell path is replaced by the account's passwd login shell when that is an executable
// regular file, and otherwise by /bin/sh. Expected values are read from getpwuid at run time, so
// the tests hold for whichever account runs them.
TEST(PTYLaunchSpecTest, constructorRaisesRowsAndColumnsToTheFloors) {
    struct Case {
        std::int64_t rows, cols, expectedRows, expectedCols;
    };
    // The cases trace the floors. {1, 9} becomes {2, 10} while {2, 10} is kept, so the floors are
    // exactly 2 rows and 10 columns. {-5, 0} and INT64_MIN show that negative and extreme values
    // land on the same floors.
    const Case cases[] = {
        {24, 80, 24, 80}, {2, 10, 2, 10}, {1, 9, 2, 10}, {-5, 0, 2, 10}, {INT64_MIN, 3, 2, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
        PTYLaunchSpec spec("/bin/sh", {}, {}, std::nullopt, c.rows, c.cols);
        EXPECT_EQ(spec.initialRows, c.expectedRows);
        EXPECT_EQ(spec.initialCols, c.expectedCols);
        // The same table drives the factory, so localShell must clamp exactly as the constructor
        // does.
        PTYLaunchSpec shell = PTYLaunchSpec::localShell("/bin/sh", "/", c.rows, c.cols);
        EXPECT_EQ(shell.initialRows, c.expectedRows);
        EXPECT_EQ(shell.initialCols, c.expectedCols);
    }
}

TEST(PTYLaunchSpecTest, localShellRunsAnExecutableShellAsLoginShell) {
    PTYLaunchSpec spec = PTYLaunchSpec::localShell("/bin/sh", "/tmp", 30, 100);
    EXPECT_EQ(spec.executablePath, "/bin/sh");
    EXPECT_EQ(spec.arguments, std::vector<std::string>{"-l"});
    EXPECT_TRUE(spec.environment.empty());
    EXPECT_EQ(spec.workingDirectory, "/tmp");
}

TEST(PTYLaunchSpecTest, localShellWithoutDirectoryStartsInTheHomeDirectory) {
    // The passwd entry of the running user supplies the expected home directory, so the test does
    // not depend on HOME.
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(PTYLaunchSpec::localShell("/bin/sh", std::nullopt, 24, 80).workingDirectory,
              std::string(entry->pw_dir));
}

TEST(PTYLaunchSpecTest, localShellFallsBackToTheLoginShellThenBinSh) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    std::string loginShell = entry->pw_shell ? entry->pw_shell : "";
    // This mirrors the fallback order. access with X_OK also succeeds on a searchable directory,
    // which is why is_regular_file is checked as well.
    std::string expected =
        ::access(loginShell.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(loginShell)
            ? loginShell
            : "/bin/sh";
    // Missing, not executable, a directory, empty: none of them is run.
    testing::NonExecutableFile plainFile;
    // Each of these four paths must end up as the same fallback shell, still started with "-l".
    for (std::string path :
         {std::string("/nonexistent/zsh"), plainFile.path(), std::string("/tmp"), std::string()}) {
        SCOPED_TRACE(path);
        PTYLaunchSpec spec = PTYLaunchSpec::localShell(path, "/", 24, 80);
        EXPECT_EQ(spec.executablePath, expected);
        EXPECT_EQ(spec.arguments, std::vector<std::string>{"-l"});
    }
}

} // namespace
} // namespace vornterm
