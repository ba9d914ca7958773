// Snapshots: absolute line access, and immutability whatever the emulator does afterwards.
#include "TerminalTestSupport.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace vornterm {
namespace {

std::string lines(int from, int count) {
    std::string out;
    for (int i = from; i < from + count; ++i) {
        out += "\r\n\x1b[3" + std::to_string(i % 8) + "mrow" + std::to_string(i);
    }
    return out;
}

TEST(TerminalSnapshot, absoluteLineIndexCoversScrollbackThenGrid) {
    ANSITerminalEmulator emulator(3, 10, 100);
    emulator.feed("a\r\nb\r\nc\r\nd\r\ne");
    const TerminalSnapshot snapshot = emulator.snapshot();
    ASSERT_EQ(snapshot.totalLineCount(), 5);
    EXPECT_EQ(snapshot.line(0).text(), "a");
    EXPECT_EQ(snapshot.line(2).text(), "c");
    EXPECT_EQ(snapshot.line(4).text(), "e");
    for (int outside : {-1, 5, 1000}) {
        EXPECT_EQ(snapshot.line(outside).size(), 10);
        EXPECT_EQ(snapshot.line(outside).cell(0), TerminalCell::blank());
        EXPECT_EQ(snapshot.linePointer(outside)->size(), 10);
    }
    EXPECT_EQ(snapshot.grid().size(), 3);
    EXPECT_EQ(snapshot.grid()[0].size(), 10);
    EXPECT_EQ(snapshot.cursorRow(), 2);
    EXPECT_EQ(snapshot.cursorCol(), 1);
    EXPECT_EQ(snapshot.revision(), emulator.revision());
    const TerminalSnapshot fresh;
    EXPECT_EQ(fresh.rows(), 24);
    EXPECT_EQ(fresh.cols(), 80);
    EXPECT_EQ(fresh.revision(), 0u);
}

TEST(TerminalSnapshot, unchangedRowsAreSharedBetweenSnapshots) {
    ANSITerminalEmulator emulator(3, 10, 100);
    emulator.feed("a\r\nb");
    const TerminalSnapshot first = emulator.snapshot();
    emulator.feed("c");
    const TerminalSnapshot second = emulator.snapshot();
    EXPECT_EQ(first.grid().rowPointer(0), second.grid().rowPointer(0));
    EXPECT_NE(first.grid().rowPointer(1), second.grid().rowPointer(1));
    EXPECT_EQ(first.line(1).text(), "b");
    EXPECT_EQ(second.line(1).text(), "bc");
}

// Blank rows are shared without reference counting inside the emulator; whatever leaves it must
// still own them after resizes, the alternate screen and the emulator itself are gone.
TEST(TerminalSnapshot, blankRowsHandedOutOutliveTheEmulator) {
    std::shared_ptr<const TerminalRow> fromView;
    std::shared_ptr<const TerminalRow> fromLines;
    TerminalSnapshot kept;
    {
        ANSITerminalEmulator emulator(4, 10, 100);
        emulator.feed("a\r\n\r\n\r\nb\r\n\r\n"); // blank lines scroll into the scrollback
        emulator.feed("\x1b[?1049h");
        emulator.resize(5, 12);
        emulator.feed("alt");
        emulator.resize(3, 14);
        emulator.feed("\x1b[?1049l\r\n\r\n\r\n");
        std::string why;
        EXPECT_TRUE(emulator.checkInvariants(&why)) << why;
        kept = emulator.snapshot();
        fromView = kept.grid().rowPointer(2);
        fromLines = emulator.allLines().back();
        emulator.resize(6, 20);
        emulator.reset();
    }
    EXPECT_EQ(fromView->size(), 14);
    EXPECT_EQ(fromView->text(), "");
    EXPECT_EQ(fromLines->size(), 14);
    ASSERT_EQ(kept.totalLineCount(), 8);
    EXPECT_EQ(kept.line(0).text(), "a");
    EXPECT_EQ(kept.line(1).text(), "");
    EXPECT_EQ(kept.linePointer(1)->size(), 10);
    EXPECT_EQ(kept.line(2).text(), "b");
    for (int i = 0; i < kept.totalLineCount(); ++i) {
        EXPECT_GE(kept.linePointer(i).use_count(), 1) << i;
    }
    kept = TerminalSnapshot();
    EXPECT_EQ(fromView->text(), "");
}

// The scrollback keeps appending into segments and a segment table that earlier snapshots share,
// and trims under them: every snapshot must keep exactly the lines it saw.
TEST(TerminalSnapshot, manySnapshotsKeepTheirScrollbackWhileItIsTrimmedAndRecycled) {
    ANSITerminalEmulator emulator(3, 12, 700);
    struct Kept {
        TerminalSnapshot snapshot;
        std::vector<std::string> lines;
    };
    std::vector<Kept> kept;
    int next = 0;
    for (int round = 0; round < 60; ++round) {
        std::string block;
        for (int i = 0; i < 97 + round * 7; ++i) {
            block += "\r\nline" + std::to_string(next++);
        }
        emulator.feed(block);
        if (round == 30) {
            emulator.setMaxScrollback(300);
        }
        if (round % 3 == 0) {
            Kept k{emulator.snapshot(), {}};
            for (int i = 0; i < k.snapshot.totalLineCount(); ++i) {
                k.lines.push_back(k.snapshot.line(i).text());
            }
            kept.push_back(std::move(k));
        }
        if (kept.size() > 6) {
            kept.erase(kept.begin() + 1); // keep the oldest and the newest few
        }
    }
    emulator.clearScrollbackAndScreen();
    emulator.feed("after clear\r\n");
    for (const Kept& k : kept) {
        ASSERT_EQ(k.snapshot.totalLineCount(), int(k.lines.size()));
        for (int i = 0; i < k.snapshot.totalLineCount(); ++i) {
            ASSERT_EQ(k.snapshot.line(i).text(), k.lines[std::size_t(i)]) << i;
        }
    }
    const TerminalSnapshot last = emulator.snapshot();
    EXPECT_EQ(last.scrollback().size(), 0);
    EXPECT_EQ(last.line(0).text(), "after clear");
}

// Snapshots share the scrollback's storage and the emulator appends to it in place; a copy that
// is itself appended to must not write into what the original sees, nor the other way round.
std::string describeRow(TerminalRowView row) {
    std::string out = std::to_string(row.size()) + ":";
    for (int c = 0; c < row.size(); ++c) {
        out += row.cell(c).character;
        if (row.attributes(c) != TerminalCellAttributes()) {
            out += nlohmann::json(row.attributes(c)).dump();
        }
    }
    return out;
}

// Rows entering the scrollback are packed (one byte per cell when they can be) into segments
// that are reused once trimmed: every kind of row must read back cell for cell as the screen
// showed it, and stay so in a snapshot while later rows reuse the storage.
TEST(TerminalSnapshot, scrollbackRowsReadBackAsTheScreenShowedThem) {
    // Every cell in a colour of its own, twice over: more renditions than cells when it leaves.
    std::string rainbow;
    for (int pass = 0; pass < 2; ++pass) {
        rainbow += "\r";
        for (int i = 0; i < 30; ++i) {
            rainbow += "\x1b[38;5;" + std::to_string(pass * 30 + i) + "m#";
        }
    }
    rainbow += "\x1b[0m";
    const std::string kinds[] = {
        "plain ascii text",
        "caf\xC3\xA9 na\xC3\xAFve \xC3\xBF",        // Latin-1: one byte each
        "\xC4\x80 beyond \xE6\x97\xA5\xE6\x9C\xAC", // wide characters
        "\x1b[31mred\x1b[0m then plain",
        "\x1b[44m\x1b[K\x1b[0m", // erased on a coloured background
        "",
        "x\x1b[15Gy",
        "\x1b[7m" + std::string(29, 'w') + "\x1b[0m",
        "typed over\x1b[6DOVER",       // plain text written over plain text
        "erased\x1b[3D\x1b[K",         // plain text cut short
        "almost\x1b[1Gplain\x1b[2@",   // cells inserted into plain text
        "then\x1b[32m coloured",       // colour after plain text
        "g\xC3\xA9n\xC3\xA9ral ascii", // Latin-1 among ASCII
        std::string(30, 'z'),          // a full row
        rainbow,
    };
    ANSITerminalEmulator emulator(3, 30, 40);
    emulator.feed("\r\n\r\n"); // the cursor on the bottom row from now on
    std::optional<TerminalSnapshot> early;
    std::vector<std::string> earlyRows;
    for (int round = 0; round < 80; ++round) {
        for (const std::string& kind : kinds) {
            emulator.feed("\r\n" + kind);
            const std::string onScreen = describeRow(emulator.gridRow(emulator.cursorRow()));
            emulator.feed("\r\n\r\n\r\n"); // the row is now the newest of the scrollback
            const TerminalSnapshot snapshot = emulator.snapshot();
            const int size = snapshot.scrollback().size();
            ASSERT_GE(size, 1);
            ASSERT_EQ(describeRow(snapshot.scrollback()[size - 1]), onScreen)
                << "round " << round << " kind " << kind;
            if (round == 1 && kind.empty()) {
                early = snapshot;
                for (int i = 0; i < size; ++i) {
                    earlyRows.push_back(describeRow(snapshot.scrollback()[i]));
                }
            }
        }
    }
    ASSERT_TRUE(early.has_value());
    for (int i = 0; i < early->scrollback().size(); ++i) {
        EXPECT_EQ(describeRow(early->scrollback()[i]), earlyRows[std::size_t(i)]) << i;
    }
}

// Plain lines of every length around the packing steps (16 and 64 cells), on a wide screen.
TEST(TerminalSnapshot, plainLinesOfEveryLengthReadBackFromTheScrollback) {
    ANSITerminalEmulator emulator(2, 140, 1000);
    std::vector<std::string> lines;
    for (int length = 0; length <= 140; ++length) {
        std::string line;
        for (int i = 0; i < length; ++i) {
            line += char('!' + (i * 7 + length) % 90);
        }
        lines.push_back(line);
        emulator.feed(line + "\r\n");
    }
    emulator.feed("\r\n\r\n");
    const TerminalSnapshot snapshot = emulator.snapshot();
    ASSERT_EQ(snapshot.scrollback().size(), int(lines.size()) + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string expected = lines[i];
        while (!expected.empty() && expected.back() == ' ') {
            expected.pop_back();
        }
        ASSERT_EQ(snapshot.scrollback()[int(i)].text(), expected) << "length " << i;
    }
}

TEST(TerminalSnapshot, copiedScrollbacksAppendIndependently) {
    detail::TerminalRowPool pool;
    const auto row = [](const std::string& text) {
        auto r = std::make_shared<TerminalRow>(10);
        for (std::size_t i = 0; i < text.size(); ++i) {
            r->set(int(i), PackedCell::make(char32_t(text[i]), 0));
        }
        return r;
    };
    TerminalScrollback original;
    for (int i = 0; i < 300; ++i) {
        original.push(*row("a" + std::to_string(i)));
    }
    TerminalScrollback copy = original;
    original.push(*row("A"));
    copy.push(*row("B"));
    TerminalScrollback moved = std::move(original);
    moved.push(*row("C"));
    copy.push(*row("D"));
    moved.trimTo(5, pool);
    ASSERT_EQ(copy.size(), 302);
    EXPECT_EQ(copy[299].text(), "a299");
    EXPECT_EQ(copy[300].text(), "B");
    EXPECT_EQ(copy[301].text(), "D");
    ASSERT_EQ(moved.size(), 5);
    EXPECT_EQ(moved[2].text(), "a299");
    EXPECT_EQ(moved[3].text(), "A");
    EXPECT_EQ(moved[4].text(), "C");
    EXPECT_EQ(copy[0].text(), "a0");
}

// Each operation runs after a snapshot of a well-filled emulator; the snapshot must not move.
TEST(TerminalSnapshot, neverChangesWhateverTheEmulatorDoesNext) {
    using Operation = std::function<void(ANSITerminalEmulator&)>;
    const struct {
        const char* name;
        Operation operation;
    } cases[] = {
        {"overwrite the screen", [](auto& e) { e.feed("\x1b[H\x1b[7mXXXXXXXXXXXXXXXXXXXX"); }},
        {"scroll into a full scrollback", [](auto& e) { e.feed(lines(100, 700)); }},
        {"scroll with snapshots between",
         [](auto& e) {
             for (int i = 0; i < 20; ++i) {
                 e.feed(lines(i * 50, 50));
                 (void)e.snapshot();
             }
         }},
        {"erase and edit",
         [](auto& e) {
             e.feed("\x1b[2;3H\x1b[44m\x1b[K\x1b[2P\x1b[3@\x1b[X\x1b[L\x1b[M\x1b[1J\x1b[2J");
         }},
        {"scroll region", [](auto& e) { e.feed("\x1b[2;4r\x1b[4;1H\nx\n\x1b[S\x1b[T\x1bM"); }},
        {"erase scrollback", [](auto& e) { e.feed("\x1b[3J"); }},
        {"trim", [](auto& e) { e.setMaxScrollback(10); }},
        {"trim to nothing", [](auto& e) { e.setMaxScrollback(0); }},
        {"shrink", [](auto& e) { e.resize(2, 10); }},
        {"grow", [](auto& e) { e.resize(40, 120); }},
        {"reset", [](auto& e) { e.reset(); }},
        {"clear", [](auto& e) { e.clearScrollbackAndScreen(); }},
        {"alternate screen",
         [](auto& e) {
             e.feed("\x1b[?1049hALT\r\nALT");
             e.resize(7, 15);
             e.feed("\x1b[?1049lback" + lines(0, 30));
         }},
        {"modes and title", [](auto& e) { e.feed("\x1b[?1;2004h\x1b[?25l\x1b]0;new\x07"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ANSITerminalEmulator emulator(5, 20, 500);
        emulator.feed("\x1b]0;title\x07" + lines(0, 600) + "\x1b[1;31mtail");
        const TerminalSnapshot snapshot = emulator.snapshot();
        const std::string before = test::describe(snapshot);
        const auto revision = snapshot.revision();
        c.operation(emulator);
        EXPECT_EQ(test::describe(snapshot), before);
        EXPECT_EQ(snapshot.revision(), revision);
        std::string why;
        EXPECT_TRUE(emulator.checkInvariants(&why)) << why;
    }
}

TEST(TerminalSnapshot, snapshotTakenDuringAlternateScreenSurvivesLeavingIt) {
    ANSITerminalEmulator emulator(4, 10, 50);
    emulator.feed("primary\x1b[?1049halt");
    const TerminalSnapshot inAlternate = emulator.snapshot();
    const std::string before = test::describe(inAlternate);
    emulator.feed("\x1b[?1049l" + lines(0, 100));
    EXPECT_EQ(test::describe(inAlternate), before);
    EXPECT_TRUE(inAlternate.isAlternateScreen());
}

} // namespace
} // namespace vornterm

namespace vornterm {
namespace {

// The modes the view acts on, as a snapshot carries them after each sequence.
TEST(TerminalSnapshot, carriesMouseFocusAndScrollModes) {
    using Tracking = TerminalMouseTracking;
    using Encoding = TerminalMouseEncoding;
    struct Case {
        const char* bytes;
        Tracking tracking;
        Encoding encoding;
        bool focus;
        bool alternateScroll;
    };
    const Case cases[] = {
        {"", Tracking::off, Encoding::x10, false, true},
        {"\x1b[?9h", Tracking::x10, Encoding::x10, false, true},
        {"\x1b[?1000h", Tracking::normal, Encoding::x10, false, true},
        {"\x1b[?1000;1002h", Tracking::buttonEvent, Encoding::x10, false, true},
        {"\x1b[?1003h\x1b[?1006h", Tracking::anyEvent, Encoding::sgr, false, true},
        // Resetting any tracking mode turns reports off.
        {"\x1b[?1002h\x1b[?1000l", Tracking::off, Encoding::x10, false, true},
        // The encoding set last is in force; resetting the other one leaves it.
        {"\x1b[?1006h\x1b[?1015h", Tracking::off, Encoding::urxvt, false, true},
        {"\x1b[?1015h\x1b[?1006h\x1b[?1015l", Tracking::off, Encoding::sgr, false, true},
        {"\x1b[?1006h\x1b[?1006l", Tracking::off, Encoding::x10, false, true},
        {"\x1b[?1004;1007h", Tracking::off, Encoding::x10, true, true},
        {"\x1b[?1004;1007h\x1b[?1007l", Tracking::off, Encoding::x10, true, false},
        // A full reset returns them to their defaults.
        {"\x1b[?1003;1006;1004;1007h\x1b"
         "c",
         Tracking::off, Encoding::x10, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        ANSITerminalEmulator emulator(4, 20, 0);
        emulator.feed(std::string_view(c.bytes));
        const TerminalSnapshot snapshot = emulator.snapshot();
        EXPECT_EQ(snapshot.mouseTracking(), c.tracking);
        EXPECT_EQ(snapshot.mouseEncoding(), c.encoding);
        EXPECT_EQ(snapshot.focusEventMode(), c.focus);
        EXPECT_EQ(snapshot.alternateScrollMode(), c.alternateScroll);
    }
}

} // namespace
} // namespace vornterm
