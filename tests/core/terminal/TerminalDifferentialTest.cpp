// Real programs' output, recorded on a 28 x 100 pty (tests/fixtures/vt-programs/record.sh),
// replayed through the screen model and through libvterm: both must show the same screen.
#include "core/terminal/ANSITerminalEmulator.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>
#include <vterm.h>

namespace vornterm {
namespace {

constexpr int kRows = 28;
constexpr int kCols = 100;

std::string readFixture(const std::string& name) {
    const auto path =
        std::filesystem::path(VORNTERM_SOURCE_DIR) / "tests" / "fixtures" / "vt-programs" / name;
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// What a user sees of a row: its text (each character with its marks, a wide character once, a
// blank as a space, trailing spaces removed) and where each character stands: one mark per
// column, '2' for the left half of a wide character, '-' for its right half, else '1'.
struct Screen {
    std::vector<std::string> rows;
    std::vector<std::string> layouts;
    int cursorRow = 0;
    int cursorCol = 0;
};

std::string trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

Screen ourScreen(const std::string& bytes, std::size_t chunk) {
    ANSITerminalEmulator emulator(kRows, kCols, 1000);
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        emulator.feed(std::string_view(bytes).substr(at, chunk));
    }
    Screen screen;
    const TerminalSnapshot snapshot = emulator.snapshot();
    for (int r = 0; r < kRows; ++r) {
        const TerminalRowView row = snapshot.line(snapshot.totalLineCount() - kRows + r);
        std::string text;
        std::string layout;
        for (int c = 0; c < row.size(); ++c) {
            if (row.isContinuation(c)) {
                layout += '-';
                continue;
            }
            text += row.cluster(c);
            layout += row.cellWidth(c) == 2 ? '2' : '1';
        }
        screen.rows.push_back(trimmed(text));
        screen.layouts.push_back(layout);
    }
    screen.cursorRow = emulator.cursorRow();
    screen.cursorCol = emulator.cursorCol();
    return screen;
}

Screen libvtermScreen(const std::string& bytes) {
    VTerm* vt = vterm_new(kRows, kCols);
    vterm_set_utf8(vt, 1);
    VTermScreen* vtScreen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(vtScreen, 1);
    vterm_screen_reset(vtScreen, 1);
    vterm_input_write(vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(vtScreen);

    Screen screen;
    for (int r = 0; r < kRows; ++r) {
        std::string text;
        std::string layout;
        for (int c = 0; c < kCols; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(vtScreen, VTermPos{r, c}, &cell);
            if (cell.chars[0] == std::uint32_t(-1)) { // right half of a wide character
                layout += '-';
                continue;
            }
            layout += cell.width == 2 ? '2' : '1';
            if (cell.chars[0] == 0) {
                text += ' ';
                continue;
            }
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
                appendUtf8(text, cell.chars[i]);
            }
        }
        screen.rows.push_back(trimmed(text));
        screen.layouts.push_back(layout);
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
    screen.cursorRow = cursor.row;
    screen.cursorCol = cursor.col;
    vterm_free(vt);
    return screen;
}

// A row where libvterm is the one that is wrong, checked against xterm: both sides must show
// exactly the text written here, so a change on either side is still noticed, and their layouts
// must still differ: the widths are what is wrong.
struct KnownDifference {
    const char* fixture;
    int row;
    const char* ours;     // what xterm shows too
    const char* libvterm; // libvterm's mistake
    const char* why;
};

// libvterm's width tables predate these emoji (Unicode 13 and 14): it draws them one column wide,
// while glibc's wcwidth, and with it bash, and xterm give them two. Bash then moves the cursor by
// two columns per emoji, so on libvterm's screen the typed Y lands one column early, inside the
// wrong gap.
constexpr const char* kNewEmojiWhy = "libvterm draws newer emoji one column wide";
const KnownDifference kKnownDifferences[] = {
    {"bash-new-emoji", 0, "$ echo 🥲 🫠 🧋Y 🤌 new", "$ echo 🥲 🫠 Y🧋 🤌 new",
     kNewEmojiWhy},
    {"bash-new-emoji", 1, "🥲 🫠 🧋Y 🤌 new", "🥲 🫠 🧋Y 🤌 new", kNewEmojiWhy},
};

class ProgramReplay : public testing::TestWithParam<const char*> {};

TEST_P(ProgramReplay, showsTheSameScreenAsLibvterm) {
    const std::string name = GetParam();
    const std::string bytes = readFixture(name + ".vt");
    ASSERT_FALSE(bytes.empty()) << name;

    const Screen ours = ourScreen(bytes, bytes.size());
    const Screen theirs = libvtermScreen(bytes);
    for (int r = 0; r < kRows; ++r) {
        const KnownDifference* known = nullptr;
        for (const KnownDifference& k : kKnownDifferences) {
            if (name == k.fixture && r == k.row) {
                known = &k;
            }
        }
        if (known) {
            EXPECT_EQ(ours.rows[r], known->ours) << name << " row " << r << ": " << known->why;
            EXPECT_EQ(theirs.rows[r], known->libvterm)
                << name << " row " << r << ": " << known->why;
            EXPECT_NE(ours.layouts[r], theirs.layouts[r])
                << name << " row " << r << ": " << known->why;
        } else {
            EXPECT_EQ(ours.rows[r], theirs.rows[r]) << name << " row " << r;
            EXPECT_EQ(ours.layouts[r], theirs.layouts[r]) << name << " row " << r << " layout";
        }
    }
    EXPECT_EQ(ours.cursorRow, theirs.cursorRow) << name << " cursor row";
    EXPECT_EQ(ours.cursorCol, theirs.cursorCol) << name << " cursor column";

    // Reads from a pty end anywhere, inside a sequence or a character: odd chunks give the same.
    const Screen chunked = ourScreen(bytes, 7);
    EXPECT_EQ(chunked.rows, ours.rows) << name << " fed in chunks of 7 bytes";
}

// The fixtures' names; record.sh beside them says how each was made.
const char* const kFixtures[] = {
    "htop",       "htop-ascii",   "nano",          "nano-ascii", "vim-split", "vim-scroll",
    "vim-wide",   "less",         "less-wide",     "man",        "mc",        "tmux",
    "dialog",     "dialog-ascii", "bash-readline", "bash-tabs",  "bash-wide", "bash-new-emoji",
    "bash-modes", "mc-ascii",     "whiptail",      "top",
};

INSTANTIATE_TEST_SUITE_P(RecordedPrograms, ProgramReplay, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

} // namespace
} // namespace vornterm
