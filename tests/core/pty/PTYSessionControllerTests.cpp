// PTYSessionController against real programs on real pseudo-terminals.
#include "PTYTestSupport.h"
#include "core/pty/PTYChildProcess.h"
#include "core/pty/PTYSessionController.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vornterm {
namespace {

using testing::kGenerousTimeout;
using testing::SessionRecorder;
using testing::shellCommand;

// Every test ends with the controller destroyed, every child it started reaped and the process's
// descriptors exactly as they were before the test.
class PTYSessionControllerTest : public ::testing::Test {
protected:
    // Tests PTYSessionController by launching real programs on pseudo-terminals and watching them
    // through a SessionRecorder attached to the controller's callbacks. The fixture records the
    // process's open descriptors in SetUp. makeController builds a fresh controller and recorder,
    // and startOrFail launches a child and remembers its pid. TearDown releases the controller,
    // then checks that every remembered child was reaped and the descriptors are back as before.
    // Most tests then wait on the recorder for output, snapshots or the exit report. One plain
    // test calls detail::buildEnvironment directly with a fake parent environment and a fake
    // locale lookup.
    void SetUp() override { m_descriptorsBefore = testing::openDescriptors(); }

    void TearDown() override {
        // The controller is released before the reaping check because destroying it is what ends
        // and reaps a child still running, as the teardown test below relies on.
        releaseController();
        for (pid_t pid : m_startedPIDs) {
            EXPECT_TRUE(testing::waitUntilReaped(pid)) << "child " << pid << " left unreaped";
        }
        // Any descriptor leaked or closed during the test shows up as a difference from the set
        // taken in SetUp.
        EXPECT_EQ(testing::waitForDescriptors(m_descriptorsBefore), m_descriptorsBefore);
    }

    // Any earlier controller is released before the recorder is reset, so no old callback can
    // write into the freshly cleared recorder. Tests that loop over cases call this once per case
    // to start from a clean controller and recording.
    PTYSessionController& makeController(std::int64_t rows = 24, std::int64_t cols = 80,
                                         std::int64_t scrollback = 1000) {
        releaseController();
        m_recorder.reset();
        m_controller = PTYSessionController::create(rows, cols, scrollback);
        m_recorder.attach(*m_controller);
        return *m_controller;
    }

    // The recorder is captured by reference, so no callback may still be running into it when the
    // controller goes: unset the callbacks, then wait out any handler already on the queue.
    void releaseController() {
        if (m_controller) {
            m_controller->setOnSnapshot(nullptr);
            m_controller->setOnRawOutput(nullptr);
            m_controller->setOnStateChange(nullptr);
            (void)m_controller->currentState();
        }
        m_controller.reset();
    }

    // Starts the launch and returns the child's pid (-1 after a failed expectation).
    pid_t startOrFail(const PTYLaunchSpec& spec) {
        auto error = m_controller->start(spec);
        // The streamed message is only evaluated when the expectation fails, which is exactly when
        // error holds a value.
        EXPECT_FALSE(error.has_value()) << error->description();
        // The running report is made inside start, before it returns.
        auto states = m_recorder.states();
        std::optional<std::int32_t> pid;
        // The last state carrying a pid wins. This matters when start is called twice on one
        // recorder: after running(first), exited(3), running(second), the loop returns second.
        for (const auto& state : states) {
            pid = state.pid() ? state.pid() : pid;
        }
        EXPECT_TRUE(pid.has_value());
        if (!pid) {
            return -1;
        }
        // Remembered so that TearDown can check that every started child was reaped.
        m_startedPIDs.push_back(*pid);
        return *pid;
    }

    SessionRecorder m_recorder; // declared first: outlives the controller that calls into it
    // Held through a shared_ptr so that tests can keep weak references and a callback can take
    // over the last owner.
    std::shared_ptr<PTYSessionController> m_controller;
    std::vector<pid_t> m_startedPIDs;
    std::set<std::string> m_descriptorsBefore;
};

TEST_F(PTYSessionControllerTest, exitCodesAreReportedOnceAfterRunning) {
    struct Case {
        const char* name;
        const char* command;
        std::int32_t code;
    };
    // Signal deaths use the shell convention of 128 plus the signal number: HUP is 1, giving 129,
    // and KILL is 9, giving 137.
    const Case cases[] = {
        {"plain exit status", "exit 3", 3},
        {"hang-up signal", "kill -HUP $$", 129},
        {"kill signal", "kill -KILL $$", 137},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto& controller = makeController();
        pid_t pid = startOrFail(shellCommand(testCase.command));
        ASSERT_TRUE(m_recorder.waitForExit());
        // Exactly two states are expected, so the exit is reported once and only after running.
        EXPECT_EQ(m_recorder.states(), (std::vector{PTYSessionState::running(pid),
                                                    PTYSessionState::exited(testCase.code)}));
        EXPECT_EQ(controller.currentState(), PTYSessionState::exited(testCase.code));
        EXPECT_TRUE(testing::waitUntilReaped(pid));
    }
}

TEST_F(PTYSessionControllerTest, outputWrittenJustBeforeExitIsDeliveredBeforeExited) {
    // Far more than one drain's 64 KiB, written without pause right before the exit.
    constexpr std::size_t kBytes = 300000;
    makeController();
    startOrFail(shellCommand("head -c " + std::to_string(kBytes) +
                             " /dev/zero | tr '\\0' x; printf LAST-WORDS; exit 7"));
    ASSERT_TRUE(m_recorder.waitForExit());

    std::string raw = m_recorder.raw();
    EXPECT_EQ(raw.size(), kBytes + std::string("LAST-WORDS").size());
    // The first non-'x' byte being at offset 300000 proves that every flood byte came through, in
    // order, ahead of the trailer.
    EXPECT_EQ(raw.find_first_not_of('x'), kBytes);
    auto events = m_recorder.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, SessionRecorder::Event::Kind::state);
    EXPECT_EQ(events.back().state, PTYSessionState::exited(7));
    // The exited event records how many raw bytes had arrived when it fired, so this equality
    // means no output was delivered after the exit report.
    EXPECT_EQ(events.back().rawBytesSoFar, raw.size()) << "bytes arrived after exited";
    // The last snapshot before the exit already shows the last words.
    auto lastSnapshot = events.rbegin() + 1;
    ASSERT_EQ(lastSnapshot->kind, SessionRecorder::Event::Kind::snapshot);
    EXPECT_NE(lastSnapshot->screenText.find("LAST-WORDS"), std::string::npos);
    EXPECT_EQ(m_recorder.exitReports(), 1);
}

TEST_F(PTYSessionControllerTest, terminateHangsUpAnOrdinaryChild) {
    auto& controller = makeController();
    // cat never ends on its own, so only terminate's hang-up can end it, and that yields 129.
    startOrFail(PTYLaunchSpec("/bin/cat", {}, {}, std::nullopt, 24, 80));
    controller.terminate();
    ASSERT_TRUE(m_recorder.waitForExit());
    EXPECT_EQ(m_recorder.exitCode(), 129);
    EXPECT_EQ(m_recorder.exitReports(), 1);
}

TEST_F(PTYSessionControllerTest, childIgnoringHangUpAndTerminateIsKilledAfterThePolls) {
    auto& controller = makeController();
    // The trap makes the child ignore both HUP and TERM. Waiting for "armed" ensures the trap is
    // in place before terminate is called.
    startOrFail(shellCommand("trap '' HUP TERM; echo armed; while :; do sleep 1; done"));
    ASSERT_TRUE(m_recorder.waitForOutput("armed"));

    auto begin = std::chrono::steady_clock::now();
    controller.terminate();
    ASSERT_TRUE(m_recorder.waitForExit());
    auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(m_recorder.exitCode(), 137);
    // Exiting no sooner than 40 ms after terminate shows the controller waits before escalating to
    // SIGKILL.
    EXPECT_GE(elapsed, std::chrono::milliseconds(40)) << "killed before the bounded polls";
    // A second terminate after the exit reports nothing more.
    controller.terminate();
    EXPECT_EQ(controller.currentState(), PTYSessionState::exited(137));
    EXPECT_EQ(m_recorder.exitReports(), 1);
}

TEST_F(PTYSessionControllerTest, writesReachTheChildAndAreDroppedAfterExit) {
    auto& controller = makeController();
    startOrFail(shellCommand("while read line; do echo \"got $line\"; done; exit 5"));
    // An empty write must have no visible effect. The next two writes use the string and byte-span
    // overloads.
    controller.write(std::string_view{});
    controller.write("ping\n");
    const std::uint8_t bytes[] = {'p', 'o', 'n', 'g', '\n'};
    controller.write(std::span<const std::uint8_t>(bytes));
    ASSERT_TRUE(m_recorder.waitForOutput("got pong\r\n"));
    // Each line is answered exactly once. The terminal's own echo shows "ping" but never "got
    // ping".
    EXPECT_EQ(testing::occurrences(m_recorder.raw(), "got ping\r\n"), 1u);
    // Two lines match "got p": the answers to ping and to pong.
    EXPECT_EQ(controller.search("got p", true).size(), 2u);

    controller.write("\x04"); // end of input on an empty line
    ASSERT_TRUE(m_recorder.waitForExit());
    EXPECT_EQ(m_recorder.exitCode(), 5);
    std::string before = m_recorder.raw();
    // Revision and raw bytes are captured so the late write below can be shown to change neither.
    auto revision = controller.currentSnapshot().revision();
    controller.write("too late\n");
    EXPECT_EQ(controller.currentState(), PTYSessionState::exited(5));
    EXPECT_EQ(controller.currentSnapshot().revision(), revision);
    EXPECT_EQ(m_recorder.raw(), before);
}

TEST_F(PTYSessionControllerTest, childThatClosesItsTerminalBeforeExitingKeepsItsExitCode) {
    // The child closes all three descriptors and only then exits: the end of output comes first
    // and must not hang the terminal up under the still running child.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        makeController();
        // The short sleep leaves a gap between the end of output and the exit. Repeating the case
        // twenty times gives that race many chances to show.
        startOrFail(shellCommand("echo bye; exec 0<&- 1>&- 2>&-; sleep 0.01; exit 4"));
        ASSERT_TRUE(m_recorder.waitForExit());
        EXPECT_EQ(m_recorder.states().back(), PTYSessionState::exited(4));
        EXPECT_NE(m_recorder.raw().find("bye"), std::string::npos);
    }
}

TEST_F(PTYSessionControllerTest, outputStaysInOrderAcrossFloodsAndQuietSpells) {
    // A flood is read off the queue until the terminal has been quiet for a while; sparse output
    // is read on the queue. Switching between the two must not lose or reorder a byte.
    auto& controller = makeController();
    startOrFail(shellCommand("while read n; do head -c \"$n\" /dev/zero | tr '\\0' x; "
                             "echo \" after $n\"; done"));
    struct Step {
        int bytes;
        int pauseMillis; // after the output; long pauses let the flood's reader hand back
    };
    // Each step types its byte count. For {3, 150}, expected grows by "3\r\n", then "xxx", then "
    // after 3\r\n". The {0, 0} step yields an empty run of x.
    const Step steps[] = {{200000, 0}, {3, 150}, {150000, 150}, {0, 0}, {70000, 0}};
    std::string expected;
    for (const auto& step : steps) {
        std::string line = std::to_string(step.bytes);
        SCOPED_TRACE(line);
        controller.write(line + "\n");
        // The typed line appears first through terminal echo, with the newline turned into "\r\n"
        // by the terminal.
        expected += line + "\r\n" + std::string(static_cast<std::size_t>(step.bytes), 'x') +
                    " after " + line + "\r\n";
        ASSERT_TRUE(m_recorder.waitForOutput(" after " + line + "\r\n"));
        EXPECT_EQ(m_recorder.raw(), expected);
        std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMillis));
    }
    // The snapshot follows the raw bytes it covers.
    EXPECT_TRUE(m_recorder.waitFor([](const SessionRecorder& r) {
        const auto& events = r.eventsLocked();
        return !events.empty() && events.back().screenText.find("after 70000") != std::string::npos;
    }));
}

TEST_F(PTYSessionControllerTest, descendantHoldingTheTerminalDoesNotHoldBackTheExit) {
    // The background job ignores the hang-up and keeps the terminal open, so the output never
    // ends: the exit must still be reported promptly, after everything the child wrote.
    makeController();
    auto begin = std::chrono::steady_clock::now();
    // The holder's pid is printed so that it can be killed after the checks.
    startOrFail(shellCommand("(trap '' HUP; exec sleep 5) & echo \"holder $!\"; "
                             "head -c 200000 /dev/zero | tr '\\0' y; echo; echo done; exit 2"));
    ASSERT_TRUE(m_recorder.waitForExit());
    // Three seconds is well under the holder's five-second sleep, so the exit was not held back
    // waiting for the terminal to close.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    EXPECT_EQ(m_recorder.exitCode(), 2);
    std::string raw = m_recorder.raw();
    EXPECT_EQ(testing::occurrences(raw, "y"), 200000u);
    EXPECT_NE(raw.find("done\r\n"), std::string::npos);
    EXPECT_EQ(m_recorder.events().back().rawBytesSoFar, raw.size()) << "bytes arrived after exited";

    auto holder = raw.find("holder ");
    ASSERT_NE(holder, std::string::npos);
    // Seven is the length of "holder ", so the number that follows is the holder's pid.
    pid_t holderPID = std::stoi(raw.substr(holder + 7));
    ::kill(holderPID, SIGKILL);
}

TEST_F(PTYSessionControllerTest, resizeReachesTheChildAndIsClamped) {
    auto& controller = makeController();
    // Each newline makes the child print the size its terminal reports, as "rows cols".
    startOrFail(shellCommand("while read line; do stty size; done"));

    struct Case {
        const char* name;
        std::int64_t rows, cols;
        const char* childSees;
        int emulatorRows, emulatorCols;
    };
    // 70000 columns is beyond the unsigned 16-bit window-size field, so the child sees 65535 and
    // the emulator matches. 1 by 5 is raised to the 2 by 10 floors.
    const Case cases[] = {
        {"ordinary size", 30, 100, "30 100", 30, 100},
        {"below the floors", 1, 5, "2 10", 2, 10},
        {"beyond the window size range", 3, 70000, "3 65535", 3, 65535},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        controller.resize(testCase.rows, testCase.cols);
        controller.write("\n");
        ASSERT_TRUE(m_recorder.waitForOutput(std::string(testCase.childSees) + "\r\n"));
        auto snapshot = controller.currentSnapshot();
        EXPECT_EQ(snapshot.rows(), testCase.emulatorRows);
        EXPECT_EQ(snapshot.cols(), testCase.emulatorCols);
    }
}

TEST_F(PTYSessionControllerTest, childEnvironmentFollowsTheRules) {
    struct Variable {
        const char* name;
        const char* value; // nullptr: unset in the program's environment
    };
    struct Case {
        const char* name;
        std::vector<Variable> programEnvironment;
        std::map<std::string, std::string> overrides;
        std::map<std::string, std::string> expected;
    };
    // In the first case the terminal variables are replaced even when inherited, while LANG and
    // LC_CTYPE are passed through. In the second case launch overrides beat the controller's TERM.
    // LC_CTYPE is expected empty, meaning absent, because a UTF-8 LANG is in effect.
    const Case cases[] = {
        {"terminal variables replaced, inherited LANG kept",
         {{"TERM", "dumb"},
          {"COLORTERM", "none"},
          {"TERM_PROGRAM", "Other"},
          {"TERM_PROGRAM_VERSION", "9"},
          {"LANG", "tr_TR.UTF-8"},
          {"LC_CTYPE", "C"}},
         {},
         {{"TERM", "xterm-256color"},
          {"COLORTERM", "truecolor"},
          {"TERM_PROGRAM", "VornTerm"},
          {"TERM_PROGRAM_VERSION", "1.0.0"},
          {"LANG", "tr_TR.UTF-8"},
          {"LC_CTYPE", "C"}}},
        {"launch overrides win; a UTF-8 LANG needs no LC_CTYPE",
         {{"LANG", nullptr}, {"LC_CTYPE", nullptr}, {"LC_ALL", nullptr}, {"VORN_INHERITED", "yes"}},
         {{"TERM", "vt100"}, {"VORN_EXTRA", "a=b"}, {"LANG", "de_DE.UTF-8"}},
         {{"TERM", "vt100"},
          {"LANG", "de_DE.UTF-8"},
          {"LC_CTYPE", ""},
          {"VORN_EXTRA", "a=b"},
          {"VORN_INHERITED", "yes"}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::map<std::string, std::optional<std::string>> saved;
        // The variables are set in this process before start, so the child inherits them. Their
        // old values are saved and restored once the child has exited.
        for (const auto& variable : testCase.programEnvironment) {
            const char* old = std::getenv(variable.name);
            saved[variable.name] = old ? std::optional<std::string>(old) : std::nullopt;
            if (variable.value) {
                ::setenv(variable.name, variable.value, 1);
            } else {
                ::unsetenv(variable.name);
            }
        }
        makeController(24, 200);
        PTYLaunchSpec spec = shellCommand("env; echo END-OF-ENV", 24, 200);
        spec.environment = testCase.overrides;
        startOrFail(spec);
        ASSERT_TRUE(m_recorder.waitForExit());
        for (const auto& [name, value] : saved) {
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }

        std::map<std::string, std::string> seen;
        std::istringstream lines(m_recorder.raw());
        for (std::string line; std::getline(lines, line);) {
            // The terminal turns each newline into "\r\n", so the trailing carriage return is
            // stripped before parsing.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // Splitting at the first '=' keeps values that contain '=', so "VORN_EXTRA=a=b" gives
            // "a=b".
            if (auto equals = line.find('='); equals != std::string::npos) {
                seen[line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
        for (const auto& [name, value] : testCase.expected) {
            // operator[] yields an empty string for a name the child never printed, which is how
            // an absent variable is asserted.
            EXPECT_EQ(seen[name], value) << name;
        }
    }
}

// The locale variables a child gets, for each inherited combination, with and without an
// en_US.UTF-8 locale on the machine.
TEST(PTYChildEnvironment, localeIsValidAndInheritedChoicesAreKept) {
    using Env = std::map<std::string, std::string>;
    // The cases show the locale rules. With no LANG, the child gets en_US.UTF-8 if that locale
    // exists and C.UTF-8 otherwise. A LANG whose codeset is not UTF-8 gets LC_CTYPE=C.UTF-8,
    // unless LC_CTYPE is inherited or LC_ALL is set. A lower-case "utf8" codeset counts as UTF-8.
    struct Case {
        const char* name;
        std::vector<std::string> parent;
        Env overrides;
        bool hasEnglish;
        Env expected; // "" for a variable that must be absent
    };
    const Case cases[] = {
        {"nothing set, English present", {}, {}, true, {{"LANG", "en_US.UTF-8"}, {"LC_CTYPE", ""}}},
        {"nothing set, English missing", {}, {}, false, {{"LANG", "C.UTF-8"}, {"LC_CTYPE", ""}}},
        {"Turkish UTF-8 LANG keeps its ctype",
         {"LANG=tr_TR.UTF-8"},
         {},
         true,
         {{"LANG", "tr_TR.UTF-8"}, {"LC_CTYPE", ""}}},
        {"LANG in another codeset gets a UTF-8 ctype",
         {"LANG=tr_TR.ISO-8859-9"},
         {},
         true,
         {{"LANG", "tr_TR.ISO-8859-9"}, {"LC_CTYPE", "C.UTF-8"}}},
        {"plain C LANG gets a UTF-8 ctype",
         {"LANG=C"},
         {},
         true,
         {{"LANG", "C"}, {"LC_CTYPE", "C.UTF-8"}}},
        {"an inherited LC_CTYPE is kept", {"LANG=C", "LC_CTYPE=C"}, {}, true, {{"LC_CTYPE", "C"}}},
        {"LC_ALL decides, so no LC_CTYPE",
         {"LANG=POSIX", "LC_ALL=de_DE.ISO-8859-1"},
         {},
         true,
         {{"LC_CTYPE", ""}, {"LC_ALL", "de_DE.ISO-8859-1"}}},
        {"lower-case codeset counts as UTF-8", {"LANG=pt_BR.utf8"}, {}, true, {{"LC_CTYPE", ""}}},
        {"a launch override of LANG is the LANG in effect",
         {"LANG=C"},
         {{"LANG", "C.UTF-8"}},
         true,
         {{"LANG", "C.UTF-8"}, {"LC_CTYPE", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char*> parent;
        for (const std::string& entry : c.parent) {
            // The strings in c.parent outlive the call, and the const_cast only adapts them to the
            // char* array type being passed.
            parent.push_back(const_cast<char*>(entry.c_str()));
        }
        // The parent list ends with a null pointer, in the same layout as the process environment.
        parent.push_back(nullptr);
        const Env env =
            detail::buildEnvironment(c.overrides, parent.data(), [&](const std::string& name) {
                return c.hasEnglish && name == "en_US.UTF-8";
            });
        for (const auto& [name, value] : c.expected) {
            const auto found = env.find(name);
            EXPECT_EQ(found == env.end() ? std::string() : found->second, value) << name;
        }
    }
}

// A child started with no locale variables runs locale-aware programs without complaint.
TEST_F(PTYSessionControllerTest, childWithoutLocaleVariablesGetsAWorkingLocale) {
    std::map<std::string, std::optional<std::string>> saved;
    // LANGUAGE is cleared too, so the child starts with no locale variables at all. The saved
    // values are restored after the child exits.
    for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE", "LANGUAGE"}) {
        const char* old = std::getenv(name);
        saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        ::unsetenv(name);
    }
    makeController(24, 200);
    startOrFail(shellCommand("locale 2>&1; perl -e1 2>&1; echo END-OF-CHECK", 24, 200));
    ASSERT_TRUE(m_recorder.waitForExit());
    for (const auto& [name, value] : saved) {
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    const std::string output = m_recorder.raw();
    // The expected LANG depends on whether this machine has en_US.UTF-8, checked with the same
    // helper the controller uses.
    const std::string lang = detail::systemLocaleExists("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8";
    EXPECT_NE(output.find("LANG=" + lang), std::string::npos) << output;
    EXPECT_NE(output.find("LC_CTYPE=\"" + lang + "\""), std::string::npos) << output;
    // The perl run is there to catch locale complaints: "Cannot set" or "warning" in the output
    // means the child's locale failed.
    EXPECT_EQ(output.find("Cannot set"), std::string::npos) << output;
    EXPECT_EQ(output.find("warning"), std::string::npos) << output;
    EXPECT_NE(output.find("END-OF-CHECK"), std::string::npos) << output;
}

// A program that asks where the cursor is reads the answer from its terminal, ahead of
// anything typed after the question.
TEST_F(PTYSessionControllerTest, childReadsTheCursorPositionReply) {
    auto& controller = makeController(24, 80);
    // The child moves the cursor to row 3, column 5 and asks for its position. Raw mode without
    // echo lets dd read bytes unbuffered. The reply ESC [ 3 ; 5 R is 6 bytes and "typed" is 5,
    // which makes the count of 11. od -c prints ESC as 033, and tr removes spaces and newlines.
    startOrFail(shellCommand("stty raw -echo; printf '\\033[3;5H\\033[6n'; "
                             "r=$(dd bs=1 count=11 2>/dev/null | od -An -c | tr -d ' \\n'); "
                             "stty sane; echo; echo \"reply=$r\""));
    // Typing only after the question is seen checks that the reply still reaches the child ahead
    // of the typed bytes.
    ASSERT_TRUE(m_recorder.waitForOutput("\x1b[6n"));
    controller.write("typed");
    ASSERT_TRUE(m_recorder.waitForExit());
    EXPECT_NE(m_recorder.raw().find("reply=033[3;5Rtyped"), std::string::npos) << m_recorder.raw();
}

TEST_F(PTYSessionControllerTest, nonExecutablePathFailsWithTheExactTextAndStaysIdle) {
    auto& controller = makeController();
    testing::NonExecutableFile plainFile;
    // Four unusable paths: missing, present but not executable, a directory, and empty.
    for (std::string path : {std::string("/nonexistent/vornterm-shell"), plainFile.path(),
                             std::string("/tmp"), std::string()}) {
        SCOPED_TRACE(path);
        auto error = controller.start(PTYLaunchSpec(path, {}, {}, std::nullopt, 24, 80));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), PTYSessionError::Kind::executableNotFound);
        EXPECT_EQ(error->description(), "Executable not found or not executable: " + path);
        EXPECT_EQ(controller.currentState(), PTYSessionState::idle());
    }
    // A failed start reports no state at all.
    EXPECT_TRUE(m_recorder.states().empty());
}

TEST_F(PTYSessionControllerTest, secondStartWhileRunningFailsAndLeavesTheChildAlone) {
    auto& controller = makeController();
    pid_t pid = startOrFail(PTYLaunchSpec("/bin/cat", {}, {}, std::nullopt, 24, 80));
    auto error = controller.start(shellCommand("exit 0"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->description(), "PTY session is already running.");
    EXPECT_EQ(controller.currentState(), PTYSessionState::running(pid));
    controller.write("still here\n");
    // The line appears twice: once from terminal echo and once from cat's own output.
    EXPECT_TRUE(m_recorder.waitForOutput("still here\r\nstill here\r\n"));
    // Only the first running report exists, so the refused start reported nothing.
    EXPECT_EQ(m_recorder.states().size(), 1u);
}

TEST_F(PTYSessionControllerTest, startAgainAfterExitReportsAgain) {
    auto& controller = makeController();
    pid_t first = startOrFail(shellCommand("echo one; exit 3"));
    ASSERT_TRUE(m_recorder.waitForExit());
    pid_t second = startOrFail(shellCommand("echo two; exit 4", 12, 40));
    ASSERT_TRUE(m_recorder.waitFor([](const SessionRecorder& r) {
        // Four states with an exit code on the last one means the second run has fully ended.
        return r.statesLocked().size() == 4 && r.statesLocked().back().exitCode();
    }));
    EXPECT_EQ(m_recorder.states(),
              (std::vector{PTYSessionState::running(first), PTYSessionState::exited(3),
                           PTYSessionState::running(second), PTYSessionState::exited(4)}));
    // The same emulator carries on, at the new size.
    auto snapshot = controller.currentSnapshot();
    // The second launch's 12 by 40 size is applied to the existing emulator.
    EXPECT_EQ(snapshot.rows(), 12);
    EXPECT_EQ(snapshot.cols(), 40);
    std::string text = testing::snapshotText(snapshot);
    EXPECT_LT(text.find("one"), text.find("two"));
}

TEST_F(PTYSessionControllerTest, workingDirectoryIsHonouredWhenItExists) {
    // pwd -P prints the path with symlinks resolved, so the expected directory is made canonical
    // the same way.
    auto directory = std::filesystem::canonical(std::filesystem::temp_directory_path());
    auto programDirectory = std::filesystem::current_path();
    struct Case {
        std::optional<std::string> workingDirectory;
        std::string expected;
    };
    // A missing directory, an empty one and none all leave the child in this test program's
    // current directory.
    const Case cases[] = {
        {directory.string(), directory.string()},
        {"/nonexistent/vornterm-dir", programDirectory.string()},
        {"", programDirectory.string()},
        {std::nullopt, programDirectory.string()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.workingDirectory.value_or("(none)"));
        makeController(24, 200);
        PTYLaunchSpec spec = shellCommand("printf '<%s>' \"$(pwd -P)\"", 24, 200);
        spec.workingDirectory = testCase.workingDirectory;
        startOrFail(spec);
        ASSERT_TRUE(m_recorder.waitForExit());
        EXPECT_EQ(m_recorder.raw(), "<" + testCase.expected + ">");
    }
}

TEST_F(PTYSessionControllerTest, childLeadsANewSessionOnTheTerminalWithOnlyThreeDescriptors) {
    auto& controller = makeController();
    // sleep 30 keeps the child alive long enough to inspect it through /proc.
    pid_t pid = startOrFail(PTYLaunchSpec("/bin/sleep", {"30"}, {}, std::nullopt, 24, 80));
    std::string procDir = "/proc/" + std::to_string(pid);

    // The dynamic loader of the new program opens files of its own for a moment: an inherited
    // descriptor is one that is still there once it is done.
    const auto openDescriptors = [&] {
        std::set<std::string> descriptors;
        for (const auto& entry : std::filesystem::directory_iterator(procDir + "/fd")) {
            descriptors.insert(entry.path().filename().string());
        }
        return descriptors;
    };
    const std::set<std::string> standard{"0", "1", "2"};
    std::set<std::string> descriptors = openDescriptors();
    // The descriptors are polled for up to 200 attempts of 10 ms, about two seconds, until only 0,
    // 1 and 2 remain.
    for (int attempt = 0; attempt < 200 && descriptors != standard; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        descriptors = openDescriptors();
    }
    EXPECT_EQ(descriptors, standard);
    auto terminal = std::filesystem::read_symlink(procDir + "/fd/0").string();
    EXPECT_EQ(terminal.rfind("/dev/pts/", 0), 0u) << terminal;
    EXPECT_EQ(std::filesystem::read_symlink(procDir + "/fd/2").string(), terminal);

    // Fields after the command name: state, parent, process group, session, controlling tty.
    std::ifstream statFile(procDir + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // Parsing starts after the last ')' because the command name may itself contain spaces or
    // parentheses. The +2 skips the ") " that follows it.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    char state = 0;
    long parent = 0, group = 0, session = 0, controllingTerminal = 0;
    fields >> state >> parent >> group >> session >> controllingTerminal;
    EXPECT_EQ(parent, ::getpid());
    EXPECT_EQ(group, pid);
    // A process group and a session both equal to the child's pid mean the child leads a new
    // session.
    EXPECT_EQ(session, pid);
    // The controlling terminal is the pts the descriptors point at (minor number = pts index).
    unsigned minor = (controllingTerminal & 0xff) | ((controllingTerminal >> 12) & 0xfff00);
    EXPECT_EQ("/dev/pts/" + std::to_string(minor), terminal);

    // The child is ended here so that TearDown's reaping check succeeds.
    controller.terminate();
    ASSERT_TRUE(m_recorder.waitForExit());
}

TEST_F(PTYSessionControllerTest, clearScreenAndScrollbackLimitWorkOnTheQueue) {
    auto& controller = makeController(5, 20, 100);
    // Forty lines on a five-row screen push earlier lines into scrollback. exec cat keeps the
    // child alive for the rest of the test.
    startOrFail(shellCommand("seq 1 40; exec cat"));
    ASSERT_TRUE(m_recorder.waitForOutput("40\r\n"));
    EXPECT_GT(controller.currentSnapshot().scrollback().size(), 0);

    controller.updateScrollbackLimit(3);
    // The snapshot taken right after updateScrollbackLimit already shows the limit of 3.
    EXPECT_EQ(controller.currentSnapshot().scrollback().size(), 3);

    controller.clearScreen();
    ASSERT_TRUE(m_recorder.waitFor([](const SessionRecorder& r) {
        const auto& events = r.eventsLocked();
        return !events.empty() && events.back().kind == SessionRecorder::Event::Kind::snapshot &&
               events.back().screenText.find_first_not_of('\n') == std::string::npos;
    }));
    EXPECT_EQ(controller.currentSnapshot().scrollback().size(), 0);
    // After clearing, the earlier output can no longer be found by search either.
    EXPECT_TRUE(controller.search("40", true).empty());
}

TEST_F(PTYSessionControllerTest, synchronousCallsFromCallbacksDoNotDeadlock) {
    auto& controller = makeController();
    std::atomic<int> answered{0};
    std::weak_ptr<PTYSessionController> weak = m_controller;
    // This callback replaces the recorder's handler, so it records pids for TearDown itself. The
    // weak_ptr keeps the callback from owning the controller. Each report calls back into the
    // controller's synchronous queries, and these must not deadlock.
    controller.setOnStateChange([&, weak](PTYSessionState state) {
        if (auto pid = state.pid()) {
            m_startedPIDs.push_back(*pid);
        }
        if (auto self = weak.lock()) {
            (void)self->currentState();
            (void)self->currentSnapshot();
            ++answered;
        }
    });
    ASSERT_FALSE(controller.start(shellCommand("exit 0")).has_value());
    EXPECT_GE(answered.load(), 1); // the running report, inside start
    auto deadline = std::chrono::steady_clock::now() + kGenerousTimeout;
    while (answered.load() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Exactly two answers: one for running and one for the exit.
    EXPECT_EQ(answered.load(), 2);
}

TEST_F(PTYSessionControllerTest, destroyingARunningSessionReapsEvenAStubbornChildSilently) {
    makeController();
    pid_t pid =
        startOrFail(shellCommand("trap '' HUP TERM; echo armed; while :; do sleep 1; done"));
    ASSERT_TRUE(m_recorder.waitForOutput("armed"));
    // Dropping the only owner while the child ignores HUP and TERM must still end and reap it.
    m_controller.reset();
    EXPECT_TRUE(testing::waitUntilReaped(pid));
    // Teardown sends no exit report, so only the running state is recorded.
    EXPECT_EQ(m_recorder.states().size(), 1u) << "teardown must not report";
}

TEST_F(PTYSessionControllerTest, lastOwnerDroppedInsideACallbackTearsDownOnTheQueue) {
    makeController();
    std::mutex mutex;
    std::atomic<bool> dropped{false};
    // The callback releases the only owner; the queue's own handler is then the last holder.
    m_controller->setOnStateChange([&](PTYSessionState state) {
        if (auto pid = state.pid()) {
            m_startedPIDs.push_back(*pid);
            // The running report only records the pid. The exit report, which has no pid, is the
            // one that drops the owner.
            return;
        }
        std::shared_ptr<PTYSessionController> last;
        {
            // The mutex guards m_controller, which the test thread reads at the end while this
            // callback runs on the controller's side.
            std::lock_guard lock(mutex);
            last = std::move(m_controller);
        }
        last.reset();
        dropped = true;
    });
    ASSERT_FALSE(m_controller->start(shellCommand("exit 0")).has_value());
    auto deadline = std::chrono::steady_clock::now() + kGenerousTimeout;
    while (!dropped && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(dropped.load());
    std::lock_guard lock(mutex);
    EXPECT_EQ(m_controller, nullptr);
}

TEST_F(PTYSessionControllerTest, floodingChildStillTakesInputAndTerminates) {
    auto& controller = makeController();
    startOrFail(PTYLaunchSpec("/usr/bin/yes", {"flood"}, {}, std::nullopt, 24, 80));
    // More than a million bytes received means the flood is well under way before resizing.
    ASSERT_TRUE(m_recorder.waitFor(
        [](const SessionRecorder& r) { return r.rawLocked().size() > 1'000'000; }));
    // Queued work interleaves with the drains.
    controller.resize(10, 40);
    // Even during the flood, the resize is already visible in the next snapshot.
    EXPECT_EQ(controller.currentSnapshot().rows(), 10);
    controller.terminate();
    ASSERT_TRUE(m_recorder.waitForExit());
    // yes does not trap the hang-up, so terminate ends it with 129.
    EXPECT_EQ(m_recorder.exitCode(), 129);
}

} // namespace
} // namespace vornterm
