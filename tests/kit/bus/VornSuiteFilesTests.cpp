// Suite file formats and receiver rules: envelopes, tiles, desktop entries, pending commands.
#include "BusTestSupport.h"
#include "kit/bus/VornDesktopEntry.h"
#include "kit/bus/VornLiveActivityTile.h"
#include "kit/bus/VornSuiteCommandBus.h"
#include "kit/bus/VornSuiteTelemetryBus.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace vornkit;
using vornkit::testing::readText;
using vornkit::testing::ScopedEnv;
using vornkit::testing::TempDir;
using vornkit::testing::writeText;

namespace {

// Dereferences the parse result unchecked, so call it only with timestamps the parser accepts.
VornTimePoint at(const char* iso) {
    return *parseISO8601(iso);
}

// Fixture envelope with a fixed uppercase id, the given time, sent from the terminal app to the
// ferry app, no target pid, a target name and a payload. Tests change single fields from here.
VornSuiteCommandEnvelope handOff(VornTimePoint when) {
    return {"0A6B57D8-2B0C-4D1B-9C52-93A2B6A6F3E1",
            when,
            VornSuiteApp::vornTerm,
            VornSuiteApp::vornFerry,
            VornSuiteCommandKind::ferryOpenSFTPHost,
            std::nullopt,
            "web-1",
            "sftp://deploy@web-1.example.com:2222/"};
}

// Sent at 780 ms past a whole second. The encoding has no spaces, leaves out the absent targetPID,
// and writes exactly seven keys: the five checked here plus id and targetName. The timestamp is
// written in whole seconds, so the decoded time equals the whole second and the 780 ms are lost.
TEST(VornSuiteCommandEnvelope, encodesCompactlyWithoutAbsentKeysAndRoundTrips) {
    const auto envelope = handOff(at("2025-01-31T08:15:02Z") + std::chrono::milliseconds(780));
    const std::string json = envelope.toJSON();
    EXPECT_EQ(json.find(' '), std::string::npos);
    EXPECT_EQ(json.find("targetPID"), std::string::npos);
    const auto j = nlohmann::json::parse(json);
    EXPECT_EQ(j["timestamp"], "2025-01-31T08:15:02Z");
    EXPECT_EQ(j["sourceApp"], "VornTerm");
    EXPECT_EQ(j["targetApp"], "VornFerry");
    EXPECT_EQ(j["kind"], "ferryOpenSFTPHost");
    EXPECT_EQ(j["payload"], "sftp://deploy@web-1.example.com:2222/");
    EXPECT_EQ(j.size(), 7u);

    const auto decoded = VornSuiteCommandEnvelope::fromJSON(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->timestamp, at("2025-01-31T08:15:02Z"));
    EXPECT_EQ(decoded->payload, envelope.payload);
    EXPECT_FALSE(decoded->targetPID);
}

// Covers which inputs decode. Accepted: the five required keys alone, and optionals that are
// present or null. An offset time is also accepted, since 10:15:02+02:00 is the same instant as
// 08:15:02Z. Rejected: a missing required key, an unknown app name, fractional seconds, a pid
// given as a string, a year outside the clock's range, a non-object and truncated text.
TEST(VornSuiteCommandEnvelope, decodingNeedsTheFiveRequiredKeys) {
    const std::string base =
        R"("id":"0a6b57d8-2b0c-4d1b-9c52-93a2b6a6f3e1","timestamp":"2025-01-31T08:15:02Z","sourceApp":"VornTerm","targetApp":"VornFerry","kind":"ferryOpenSFTPHost")";
    struct Case {
        const char* name;
        std::string json;
        bool ok;
    };
    const Case cases[] = {
        {"only the required keys", "{" + base + "}", true},
        {"optionals present or null",
         "{" + base + R"(,"targetPID":4242,"targetName":null,"payload":"x"})", true},
        {"offset time",
         R"({"id":"0A6B57D8-2B0C-4D1B-9C52-93A2B6A6F3E1","timestamp":"2025-01-31T10:15:02+02:00","sourceApp":"VornTerm","targetApp":"VornFerry","kind":"ferryOpenSFTPHost"})",
         true},
        {"missing kind",
         R"({"id":"0A6B57D8-2B0C-4D1B-9C52-93A2B6A6F3E1","timestamp":"2025-01-31T08:15:02Z","sourceApp":"VornTerm","targetApp":"VornFerry"})",
         false},
        {"unknown application",
         R"({"id":"0A6B57D8-2B0C-4D1B-9C52-93A2B6A6F3E1","timestamp":"2025-01-31T08:15:02Z","sourceApp":"VornTerm","targetApp":"Nope","kind":"ferryOpenSFTPHost"})",
         false},
        {"fractional seconds",
         R"({"id":"0A6B57D8-2B0C-4D1B-9C52-93A2B6A6F3E1","timestamp":"2025-01-31T08:15:02.5Z","sourceApp":"VornTerm","targetApp":"VornFerry","kind":"ferryOpenSFTPHost"})",
         false},
        {"pid of the wrong type", "{" + base + R"(,"targetPID":"12"})", false},
        {"a year the clock cannot hold",
         R"({"id":"0A6B57D8-2B0C-4D1B-9C52-93A2B6A6F3E1","timestamp":"3888-01-31T08:15:02Z","sourceApp":"VornTerm","targetApp":"VornFerry","kind":"ferryOpenSFTPHost"})",
         false},
        {"not an object", "[1,2]", false},
        {"truncated", "{" + base, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = VornSuiteCommandEnvelope::fromJSON(c.json);
        EXPECT_EQ(decoded.has_value(), c.ok);
        if (decoded) {
            // Checked against the uppercase id, even for cases built on the lowercase base, so
            // decoding is expected to yield the id in uppercase.
            EXPECT_EQ(decoded->id, "0A6B57D8-2B0C-4D1B-9C52-93A2B6A6F3E1");
            EXPECT_EQ(decoded->timestamp, at("2025-01-31T08:15:02Z"));
        }
    }
}

// make clamps progress into 0 to 1: 1.7 gives 1.0, -0.2 gives 0.0, 0.25 stays as it is, and an
// absent value stays absent. An empty symbol name is replaced with the terminal app's default
// symbol.
TEST(VornLiveActivityTile, constructionClampsProgressAndFillsTheSymbol) {
    struct Case {
        std::optional<double> in;
        std::optional<double> out;
    };
    const Case cases[] = {{1.7, 1.0}, {-0.2, 0.0}, {0.25, 0.25}, {std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        const auto tile = VornLiveActivityTile::make(
            VornSuiteApp::vornTerm, at("2025-01-31T08:15:02Z"), 42, "VornTerm", "VornTerm",
            "2 panes", std::nullopt, c.in, "", VornLiveActivityTile::Tone::active, 62);
        EXPECT_EQ(tile.progress, c.out);
        EXPECT_EQ(tile.symbolName, "terminal.fill");
    }
}

// Absent optionals produce no key and the tone is written as its name. Decoding the encoding gives
// back an equal tile both without and with the optionals. An object holding only "app" does not
// decode, so the other fields are required.
TEST(VornLiveActivityTile, jsonOmitsAbsentOptionalsAndRoundTrips) {
    auto tile = VornLiveActivityTile::make(
        VornSuiteApp::vornTerm, at("2025-01-31T08:15:02Z"), 42, "VornTerm", "VornTerm", "2 panes",
        std::nullopt, std::nullopt, "terminal.fill", VornLiveActivityTile::Tone::success, 62);
    auto j = nlohmann::json::parse(tile.toJSON());
    EXPECT_FALSE(j.contains("secondaryMetric"));
    EXPECT_FALSE(j.contains("progress"));
    EXPECT_EQ(j["tone"], "success");
    EXPECT_EQ(j["timestamp"], "2025-01-31T08:15:02Z");
    EXPECT_EQ(VornLiveActivityTile::fromJSON(tile.toJSON()), tile);

    tile.secondaryMetric = "1 tunnel";
    tile.progress = 0.5;
    EXPECT_EQ(VornLiveActivityTile::fromJSON(tile.toJSON()), tile);
    EXPECT_FALSE(VornLiveActivityTile::fromJSON(R"({"app":"VornTerm"})"));
}

// Field codes are removed, even inside an argument, so "--x=%u" becomes "--x=". "%%" becomes "%".
// Inside double quotes, backslash unescapes a quote, dollar, backslash or backtick. Shell
// characters get no meaning and split only at spaces. An empty quoted argument is kept. An
// unclosed quote, a line of only field codes and a blank line all yield nullopt.
TEST(VornDesktopEntry, execSplitsIntoArgumentsWithoutFieldCodes) {
    struct Case {
        const char* name;
        const char* exec;
        std::optional<std::vector<std::string>> argv;
    };
    using V = std::vector<std::string>;
    const Case cases[] = {
        {"plain with a file list code", "vornferry %U", V{"vornferry"}},
        {"several codes and options", "/opt/vf/bin/vornferry --new-window %f %i %c %k",
         V{"/opt/vf/bin/vornferry", "--new-window"}},
        {"quoted argument with spaces", R"("/opt/Vorn Ferry/vornferry" --title "a b")",
         V{"/opt/Vorn Ferry/vornferry", "--title", "a b"}},
        {"escapes inside quotes", R"(tool "say \"hi\" \$HOME \\ \`x\`")",
         V{"tool", R"(say "hi" $HOME \ `x`)"}},
        {"literal percent", "tool 100%% --x=%u", V{"tool", "100%", "--x="}},
        {"shell characters stay literal", "tool ;rm -rf $HOME|x",
         V{"tool", ";rm", "-rf", "$HOME|x"}},
        {"empty quoted argument survives", R"(tool "" end)", V{"tool", "", "end"}},
        {"unclosed quote", R"(tool "oops)", std::nullopt},
        {"only a field code", "%U", std::nullopt},
        {"empty", "   ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VornDesktopEntry::splitExec(c.exec), c.argv);
    }
}

// Exec is taken only from the [Desktop Entry] group, so an action group's Exec is ignored. A
// localized Name[tr] does not replace Name. Spaces around '=' are trimmed and "\s" becomes a
// space. An entry with no Exec does not parse.
TEST(VornDesktopEntry, readsExecFromTheMainGroupOnly) {
    const auto entry = VornDesktopEntry::parse("# comment\n"
                                               "[Desktop Action new]\n"
                                               "Exec=wrong\n"
                                               "[Desktop Entry]\n"
                                               "Name[tr]=VornFerry TR\n"
                                               "Name = VornFerry\n"
                                               "Exec = /opt/vf/vornferry\\s--flag %U\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "VornFerry");
    EXPECT_EQ(entry->exec, "/opt/vf/vornferry --flag %U");
    EXPECT_FALSE(VornDesktopEntry::parse("[Desktop Entry]\nName=x\n"));
}

// The display name is mixed case, the slug is its lowercase form, and the bundle identifier is
// lowercase while the bus name keeps the mixed case. The notification name ends in the slug. The
// SFTP command opens UI, so it is not headless.
TEST(VornSuiteApp, namesSlugsAndIdentifiers) {
    EXPECT_EQ(suiteAppName(VornSuiteApp::vornFerry), "VornFerry");
    EXPECT_EQ(suiteAppSlug(VornSuiteApp::vornFerry), "vornferry");
    EXPECT_EQ(bundleIdentifier(VornSuiteApp::vornTerm), "com.marowen.vornterm");
    EXPECT_EQ(suiteAppBusName(VornSuiteApp::vornFerry), "com.marowen.VornFerry");
    EXPECT_EQ(VornSuiteCommandBus::notificationName(VornSuiteApp::vornFerry),
              "com.marowen.suite.command.vornferry");
    EXPECT_EQ(executionStyle(VornSuiteCommandKind::ferryOpenSFTPHost),
              VornSuiteCommandExecutionStyle::openUI);
    EXPECT_FALSE(isHeadless(VornSuiteCommandKind::ferryOpenSFTPHost));
}

// Lookup order is XDG_DATA_HOME first, then each absolute XDG_DATA_DIRS entry in order; the
// relative entry is skipped. Each write adds a file in a higher-ranked folder, and installedURL
// moves to it. The terminal app has no entry, so it is not installed.
TEST(VornSuiteApp, installedMeansADesktopEntryInTheFirstXDGApplicationsDirectory) {
    TempDir dir;
    ScopedEnv dataHome("XDG_DATA_HOME", (dir.path() / "home").string());
    ScopedEnv dataDirs("XDG_DATA_DIRS", "relative/ignored:" + (dir.path() / "a").string() + ":" +
                                            (dir.path() / "b").string());
    EXPECT_FALSE(isInstalled(VornSuiteApp::vornFerry));

    writeText(dir.path() / "b/applications/vornferry.desktop", "[Desktop Entry]\nExec=b\n");
    EXPECT_EQ(installedURL(VornSuiteApp::vornFerry),
              dir.path() / "b/applications/vornferry.desktop");
    writeText(dir.path() / "a/applications/vornferry.desktop", "[Desktop Entry]\nExec=a\n");
    EXPECT_EQ(installedURL(VornSuiteApp::vornFerry),
              dir.path() / "a/applications/vornferry.desktop");
    writeText(dir.path() / "home/applications/vornferry.desktop", "[Desktop Entry]\nExec=h\n");
    EXPECT_EQ(installedURL(VornSuiteApp::vornFerry),
              dir.path() / "home/applications/vornferry.desktop");
    EXPECT_FALSE(isInstalled(VornSuiteApp::vornTerm));
}

class PendingCommandTest : public ::testing::Test {
protected:
    TempDir dir;
    VornSuiteCommandBus bus{dir.path() / "Commands"};
    // Fixed clock at :30, so each case's age is measured from a known instant.
    const VornTimePoint now = at("2025-01-31T08:15:30Z");
};

// Ages of 25 s and less are accepted and 26 s is refused. A timestamp 24 s ahead is accepted and
// 30 s ahead is refused. Peeking never deletes the file, while consuming deletes it whether or not
// the command was accepted.
TEST_F(PendingCommandTest, consumeAcceptsOnlyFreshCommandsForItselfAndAlwaysDeletes) {
    struct Case {
        const char* name;
        std::chrono::seconds age;
        VornSuiteApp target;
        bool accepted;
    };
    using namespace std::chrono_literals;
    const Case cases[] = {
        {"fresh", 3s, VornSuiteApp::vornFerry, true},
        {"exactly 25 seconds old", 25s, VornSuiteApp::vornFerry, true},
        {"26 seconds old", 26s, VornSuiteApp::vornFerry, false},
        {"24 seconds in the future", -24s, VornSuiteApp::vornFerry, true},
        {"30 seconds in the future", -30s, VornSuiteApp::vornFerry, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto envelope = handOff(now - c.age);
        envelope.targetApp = c.target;
        ASSERT_TRUE(bus.enqueue(envelope));
        EXPECT_EQ(bus.peekPendingCommand(VornSuiteApp::vornFerry, now).has_value(), c.accepted);
        EXPECT_TRUE(fs::exists(bus.commandFileURL(VornSuiteApp::vornFerry)));
        const auto consumed = bus.consumePendingCommand(VornSuiteApp::vornFerry, now);
        EXPECT_EQ(consumed.has_value(), c.accepted);
        EXPECT_FALSE(fs::exists(bus.commandFileURL(VornSuiteApp::vornFerry)));
    }
    // Every file was consumed in the loop, so a further consume finds nothing.
    EXPECT_FALSE(bus.consumePendingCommand(VornSuiteApp::vornFerry, now));
    // Nothing but the (now consumed) command files was ever left in the folder.
    EXPECT_TRUE(fs::is_empty(bus.commandsDirectory()));
}

// An envelope addressed to the terminal app but stored in the ferry app's file is refused, and so
// is unparsable text. Both are deleted rather than left for the next reader.
TEST_F(PendingCommandTest, aCommandInTheWrongFileOrGarbageIsDroppedSilently) {
    auto envelope = handOff(now);
    envelope.targetApp = VornSuiteApp::vornTerm;
    writeText(bus.commandFileURL(VornSuiteApp::vornFerry), envelope.toJSON());
    EXPECT_FALSE(bus.consumePendingCommand(VornSuiteApp::vornFerry, now));
    writeText(bus.commandFileURL(VornSuiteApp::vornFerry), "{not json");
    EXPECT_FALSE(bus.consumePendingCommand(VornSuiteApp::vornFerry, now));
    EXPECT_FALSE(fs::exists(bus.commandFileURL(VornSuiteApp::vornFerry)));
}

// There is one file per target app, so enqueueing again overwrites it: only the second envelope
// remains and is returned.
TEST_F(PendingCommandTest, aNewerCommandReplacesTheWaitingOne) {
    auto first = handOff(now);
    auto second = handOff(now);
    second.id = "1A6B57D8-2B0C-4D1B-9C52-93A2B6A6F3E1";
    second.payload = "sftp://other/";
    ASSERT_TRUE(bus.enqueue(first));
    ASSERT_TRUE(bus.enqueue(second));
    EXPECT_EQ(readText(bus.commandFileURL(VornSuiteApp::vornFerry)), second.toJSON());
    EXPECT_EQ(bus.consumePendingCommand(VornSuiteApp::vornFerry, now), second);
}

// A plain file sits where the folder must be created, so creating the folder fails and enqueue
// reports false.
TEST_F(PendingCommandTest, enqueueFailsWhenTheFolderCannotBeMade) {
    writeText(dir.path() / "file", "x");
    VornSuiteCommandBus blocked(dir.path() / "file" / "Commands");
    EXPECT_FALSE(blocked.enqueue(handOff(now)));
}

// Tiles are stored as LiveTiles/<slug>.json under the bus root. A reader keeps those no older than
// maxAge whose pid is alive, ordered by priority and then by recency.
TEST(VornSuiteTelemetryBus, readersKeepFreshTilesOfLiveProcessesInPriorityOrder) {
    TempDir dir;
    VornSuiteTelemetryBus bus(dir.path());
    const auto now = at("2025-01-31T08:15:30Z");
    const auto self = static_cast<std::int32_t>(::getpid());

    // A pid that certainly belongs to no process: a child that has been reaped.
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ::waitpid(gone, nullptr, 0);

    // Builds a tile stamped secondsAgo before now, with a given pid and priority.
    auto tile = [&](VornSuiteApp app, std::int32_t pid, int priority, int secondsAgo) {
        return VornLiveActivityTile::make(app, now - std::chrono::seconds(secondsAgo), pid, "t",
                                          "t", "m", std::nullopt, std::nullopt, "",
                                          VornLiveActivityTile::Tone::neutral, priority);
    };
    bus.publishLiveTile(tile(VornSuiteApp::vornTerm, self, 62, 5), false);
    bus.publishLiveTile(tile(VornSuiteApp::vornFerry, self, 80, 1), false);
    EXPECT_TRUE(fs::exists(dir.path() / "LiveTiles" / "vornterm.json"));

    auto apps = [&](double maxAge) {
        std::vector<VornSuiteApp> out;
        for (const auto& t : bus.readLiveTiles(now, maxAge)) {
            out.push_back(t.app);
        }
        return out;
    };
    // At maxAge 60 both tiles are kept, and the ferry tile comes first with priority 80 over 62.
    // At maxAge 3 the 5-second-old terminal tile is dropped.
    EXPECT_EQ(apps(60), (std::vector{VornSuiteApp::vornFerry, VornSuiteApp::vornTerm}));
    EXPECT_EQ(apps(3), (std::vector{VornSuiteApp::vornFerry}));

    // Same priority: newest first. Dead senders, bad files and hidden files are skipped.
    bus.publishLiveTile(tile(VornSuiteApp::vornFerry, self, 62, 1), false);
    writeText(dir.path() / "LiveTiles" / ".hidden.json",
              tile(VornSuiteApp::vornTerm, self, 99, 0).toJSON());
    writeText(dir.path() / "LiveTiles" / "broken.json", "{");
    EXPECT_EQ(apps(60), (std::vector{VornSuiteApp::vornFerry, VornSuiteApp::vornTerm}));
    // Replaces the ferry tile with one whose pid belongs to the reaped child, so only the terminal
    // tile remains.
    bus.publishLiveTile(tile(VornSuiteApp::vornFerry, gone, 62, 1), false);
    EXPECT_EQ(apps(60), (std::vector{VornSuiteApp::vornTerm}));

    bus.clearLiveTile(VornSuiteApp::vornTerm);
    bus.clearLiveTile(VornSuiteApp::vornTerm); // already gone: quiet
    EXPECT_FALSE(fs::exists(dir.path() / "LiveTiles" / "vornterm.json"));
    EXPECT_TRUE(apps(60).empty());
}

} // namespace
