// Golden cases for vt-replay: each folder under golden/ holds the arguments (one per line, @DIR@
// standing for the folder), the byte files they name, and the JSON the tool must print.
#include "tools/vt-replay/VtReplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Each line of the args file becomes one argument, with only the first @DIR@ on a line replaced by
// the case folder. If the args file is missing, the loop never runs and the result is an empty
// list.
std::vector<std::string> readArgs(const fs::path& dir) {
    std::ifstream file(dir / "args");
    std::vector<std::string> args;
    for (std::string line; std::getline(file, line);) {
        if (const auto at = line.find("@DIR@"); at != std::string::npos) {
            line.replace(at, 5, dir.string());
        }
        args.push_back(line);
    }
    return args;
}

TEST(VtReplayGolden, everyCasePrintsItsExpectedReport) {
    int cases = 0;
    for (const auto& entry : fs::directory_iterator(VT_REPLAY_GOLDEN_DIR)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(vornterm::runVtReplay(readArgs(entry.path()), in, out, err), 0) << err.str();

        std::ifstream expectedFile(entry.path() / "expected.json");
        const auto expected = nlohmann::json::parse(expectedFile);
        EXPECT_EQ(nlohmann::json::parse(out.str()), expected);
        ++cases;
    }
    // A missing or empty golden folder would otherwise pass without checking anything.
    EXPECT_GT(cases, 0) << "no golden cases found";
}

TEST(VtReplayGolden, standardInputIsReadForDash) {
    // The dash argument makes the tool read these bytes from `in`. The test expects "\r\n" to put
    // "cd" on the second row and to leave the cursor just after the 'd', in column 2.
    std::istringstream in("ab\r\ncd");
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(vornterm::runVtReplay({"--rows=2", "--cols=10", "-"}, in, out, err), 0);
    const auto report = nlohmann::json::parse(out.str());
    EXPECT_EQ(report["grid"], nlohmann::json::array({"ab", "cd"}));
    EXPECT_EQ(report["cursorCol"], 2);
}

TEST(VtReplayArguments, badArgumentsFailWithStatusTwoAndAMessage) {
    // One case for each kind of error: an unreadable file, a non-integer, a chunk below 1, a
    // resize without a comma, an unknown option, a construction option after a file, and an option
    // that is missing its value.
    const std::vector<std::vector<std::string>> cases = {
        {"/nonexistent/file.bin"},
        {"--rows=abc"},
        {"--chunk=0"},
        {"--resize=24"},
        {"--bogus"},
        {"-", "--rows=5"},
        {"--search"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(vornterm::runVtReplay(args, in, out, err), 2);
        EXPECT_NE(err.str().find("vt-replay: "), std::string::npos);
        // Nothing may reach `out`, because the report is printed only after every argument has
        // been applied.
        EXPECT_TRUE(out.str().empty());
    }
}

TEST(VtReplayArguments, theExecutableExitsWithTwoOnAnUnreadableFile) {
    const std::string command =
        std::string(VT_REPLAY_EXECUTABLE) + " /nonexistent/file.bin 2>/dev/null >/dev/null";
    // std::system returns a wait status, not the exit code itself. This checks that main passes
    // the returned 2 through as the process exit code.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace
