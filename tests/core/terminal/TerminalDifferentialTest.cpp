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
// column up to the last wide character, '2' for its left half, '-' for its right half, else '1'.
// Renditions are compared as runs of cells that share one ("3-7 fg=1 bg=d bold"), default ones
// left out, and as far as they show: a blank's foreground, bold and italic are not seen unless
// it is inverse. Faint is not compared: libvterm has no such attribute.
struct Screen {
    std::vector<std::string> rows;
    std::vector<std::string> layouts;
    std::vector<std::string> renditions;
    std::vector<std::string> scrollback; // oldest first, each "text | layout"
    int cursorRow = 0;
    int cursorCol = 0;
};

std::string trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// Adds the cell at `col` with `rendition` to the runs of a row.
void extendRuns(std::string& runs, std::string& current, int& start, int col,
                const std::string& rendition) {
    if (rendition == current) {
        return;
    }
    if (!current.empty()) {
        runs += std::to_string(start) + "-" + std::to_string(col - 1) + " " + current + "; ";
    }
    current = rendition;
    start = col;
}

std::string visibleRendition(bool blank, std::string fg, const std::string& bg, bool bold,
                             bool italic, bool underline, bool inverse) {
    if (blank && !inverse) {
        fg = "d";
        bold = false;
        italic = false;
    }
    if (fg == "d" && bg == "d" && !bold && !italic && !underline && !inverse) {
        return {};
    }
    return "fg=" + fg + " bg=" + bg + (bold ? " bold" : "") + (italic ? " italic" : "") +
           (underline ? " underline" : "") + (inverse ? " inverse" : "");
}

std::string ourColor(const TerminalColor& color) {
    switch (color.kind()) {
    case TerminalColor::Kind::defaultForeground:
    case TerminalColor::Kind::defaultBackground:
        return "d";
    case TerminalColor::Kind::ansi16:
    case TerminalColor::Kind::ansi256:
        return std::to_string(color.index());
    case TerminalColor::Kind::rgb:
        return std::to_string(color.red()) + "," + std::to_string(color.green()) + "," +
               std::to_string(color.blue());
    }
    return "?";
}

std::string ourRendition(const TerminalCellAttributes& a, bool blank) {
    return visibleRendition(blank, ourColor(a.fg), ourColor(a.bg), a.bold, a.italic, a.underline,
                            a.inverse);
}

std::string libvtermColor(const VTermColor& color) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) {
        return "d";
    }
    if (VTERM_COLOR_IS_INDEXED(&color)) {
        return std::to_string(color.indexed.idx);
    }
    return std::to_string(color.rgb.red) + "," + std::to_string(color.rgb.green) + "," +
           std::to_string(color.rgb.blue);
}

std::string libvtermRendition(const VTermScreenCell& cell) {
    const bool blank = cell.chars[0] == 0 || (cell.chars[0] == ' ' && cell.chars[1] == 0);
    return visibleRendition(blank, libvtermColor(cell.fg), libvtermColor(cell.bg), cell.attrs.bold,
                            cell.attrs.italic, cell.attrs.underline != VTERM_UNDERLINE_OFF,
                            cell.attrs.reverse);
}

std::string trimmedLayout(std::string layout) {
    layout.erase(layout.find_last_not_of('1') + 1);
    return layout;
}

// One row as the comparison sees it (see Screen).
struct RowLook {
    std::string text;
    std::string layout;
    std::string renditions;
};

RowLook lookOfOurRow(const TerminalRowView& row) {
    RowLook look;
    std::string current;
    int start = 0;
    for (int c = 0; c < row.size(); ++c) {
        if (row.isContinuation(c)) {
            look.layout += '-';
            continue;
        }
        const std::string cluster = row.cluster(c);
        look.text += cluster;
        look.layout += row.cellWidth(c) == 2 ? '2' : '1';
        extendRuns(look.renditions, current, start, c,
                   ourRendition(row.attributes(c), cluster == " "));
    }
    extendRuns(look.renditions, current, start, row.size(), {});
    look.text = trimmed(look.text);
    look.layout = trimmedLayout(look.layout);
    return look;
}

RowLook lookOfLibvtermRow(const VTermScreenCell* cells, int cols) {
    RowLook look;
    std::string current;
    int start = 0;
    for (int c = 0; c < cols; ++c) {
        const VTermScreenCell& cell = cells[c];
        if (cell.chars[0] == std::uint32_t(-1)) { // right half of a wide character
            look.layout += '-';
            continue;
        }
        look.layout += cell.width == 2 ? '2' : '1';
        extendRuns(look.renditions, current, start, c, libvtermRendition(cell));
        if (cell.chars[0] == 0) {
            look.text += ' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
            appendUtf8(look.text, cell.chars[i]);
        }
    }
    extendRuns(look.renditions, current, start, cols, {});
    look.text = trimmed(look.text);
    look.layout = trimmedLayout(look.layout);
    return look;
}

void addRow(Screen& screen, RowLook look) {
    screen.rows.push_back(std::move(look.text));
    screen.layouts.push_back(std::move(look.layout));
    screen.renditions.push_back(std::move(look.renditions));
}

Screen ourScreen(const std::string& bytes, std::size_t chunk) {
    ANSITerminalEmulator emulator(kRows, kCols, 1000);
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        emulator.feed(std::string_view(bytes).substr(at, chunk));
    }
    Screen screen;
    const TerminalSnapshot snapshot = emulator.snapshot();
    for (int r = 0; r < kRows; ++r) {
        addRow(screen, lookOfOurRow(snapshot.line(snapshot.totalLineCount() - kRows + r)));
    }
    for (int i = 0; i < emulator.scrollbackSize(); ++i) {
        RowLook look = lookOfOurRow(emulator.scrollbackRow(i));
        screen.scrollback.push_back(look.text + " | " + look.layout);
    }
    screen.cursorRow = emulator.cursorRow();
    screen.cursorCol = emulator.cursorCol();
    return screen;
}

int pushLine(int cols, const VTermScreenCell* cells, void* user) {
    RowLook look = lookOfLibvtermRow(cells, cols);
    static_cast<Screen*>(user)->scrollback.push_back(look.text + " | " + look.layout);
    return 1;
}

Screen libvtermScreen(const std::string& bytes) {
    Screen screen;
    VTerm* vt = vterm_new(kRows, kCols);
    vterm_set_utf8(vt, 1);
    VTermScreen* vtScreen = vterm_obtain_screen(vt);
    VTermScreenCallbacks callbacks{};
    callbacks.sb_pushline = pushLine;
    vterm_screen_set_callbacks(vtScreen, &callbacks, &screen);
    vterm_screen_enable_altscreen(vtScreen, 1);
    vterm_screen_reset(vtScreen, 1);
    vterm_input_write(vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(vtScreen);

    for (int r = 0; r < kRows; ++r) {
        std::vector<VTermScreenCell> cells(kCols);
        for (int c = 0; c < kCols; ++c) {
            vterm_screen_get_cell(vtScreen, VTermPos{r, c}, &cells[std::size_t(c)]);
        }
        addRow(screen, lookOfLibvtermRow(cells.data(), kCols));
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
    screen.cursorRow = cursor.row;
    screen.cursorCol = cursor.col;
    vterm_free(vt);
    return screen;
}

enum class Aspect { text, layout, renditions };

const std::vector<std::string>& aspectOf(const Screen& screen, Aspect aspect) {
    switch (aspect) {
    case Aspect::text:
        return screen.rows;
    case Aspect::layout:
        return screen.layouts;
    case Aspect::renditions:
        break;
    }
    return screen.renditions;
}

// One aspect of a row where libvterm is the one that is wrong, checked against xterm. Both sides
// must show exactly what is written here, so a change on either side is still noticed; the
// row's other aspects are compared as usual.
struct KnownDifference {
    const char* fixture;
    int row;
    Aspect aspect;
    const char* ours;     // what xterm shows too
    const char* libvterm; // libvterm's mistake
    const char* why;
};

// libvterm's width tables predate these emoji (Unicode 13 and 14): it draws them one column wide,
// while glibc's wcwidth, and with it bash, and xterm give them two. Bash then moves the cursor by
// two columns per emoji, so on libvterm's screen the typed Y lands one column early, inside the
// wrong gap.
constexpr const char* kNewEmojiWhy = "libvterm draws newer emoji one column wide";
// nano's title bar ends with REP filling up to the second-to-last column, then a space for the
// last one. libvterm takes a repeat that stops one short of the margin as reaching it: it sets a
// pending wrap, so the last space goes to the next row and the bar's last cell stays plain. xterm
// (and a plain run of printed characters) puts it in the last column.
constexpr const char* kRepeatWhy = "libvterm wraps after REP stops one column short of the margin";
const KnownDifference kKnownDifferences[] = {
    {"bash-new-emoji", 0, Aspect::text, "$ echo 🥲 🫠 🧋Y 🤌 new",
     "$ echo 🥲 🫠 Y🧋 🤌 new", kNewEmojiWhy},
    {"bash-new-emoji", 0, Aspect::layout, "11111112-12-12-112-", "", kNewEmojiWhy},
    {"bash-new-emoji", 1, Aspect::layout, "2-12-12-112-", "", kNewEmojiWhy},
    {"nano-ascii", 0, Aspect::renditions, "0-99 fg=d bg=d inverse; ", "0-98 fg=d bg=d inverse; ",
     kRepeatWhy},
};

class ProgramReplay : public testing::TestWithParam<const char*> {};

TEST_P(ProgramReplay, showsTheSameScreenAsLibvterm) {
    const std::string name = GetParam();
    const std::string bytes = readFixture(name + ".vt");
    ASSERT_FALSE(bytes.empty()) << name;

    const Screen ours = ourScreen(bytes, bytes.size());
    const Screen theirs = libvtermScreen(bytes);
    for (Aspect aspect : {Aspect::text, Aspect::layout, Aspect::renditions}) {
        const std::vector<std::string>& mine = aspectOf(ours, aspect);
        const std::vector<std::string>& other = aspectOf(theirs, aspect);
        for (int r = 0; r < kRows; ++r) {
            static constexpr const char* kAspectNames[] = {"text", "layout", "renditions"};
            SCOPED_TRACE(name + " row " + std::to_string(r) + " " + kAspectNames[int(aspect)]);
            const KnownDifference* known = nullptr;
            for (const KnownDifference& k : kKnownDifferences) {
                if (name == k.fixture && r == k.row && aspect == k.aspect) {
                    known = &k;
                }
            }
            if (known) {
                EXPECT_EQ(mine[r], known->ours) << known->why;
                EXPECT_EQ(other[r], known->libvterm) << known->why;
            } else {
                EXPECT_EQ(mine[r], other[r]);
            }
        }
    }
    EXPECT_EQ(ours.scrollback, theirs.scrollback) << name << " scrollback";
    EXPECT_EQ(ours.cursorRow, theirs.cursorRow) << name << " cursor row";
    EXPECT_EQ(ours.cursorCol, theirs.cursorCol) << name << " cursor column";

    // Reads from a pty end anywhere, inside a sequence or a character: odd chunks give the same.
    const Screen chunked = ourScreen(bytes, 7);
    EXPECT_EQ(chunked.rows, ours.rows) << name << " fed in chunks of 7 bytes";
    EXPECT_EQ(chunked.layouts, ours.layouts) << name << " fed in chunks of 7 bytes";
    EXPECT_EQ(chunked.renditions, ours.renditions) << name << " fed in chunks of 7 bytes";
    EXPECT_EQ(chunked.scrollback, ours.scrollback) << name << " fed in chunks of 7 bytes";
}

// The fixtures' names; record.sh beside them says how each was made.
const char* const kFixtures[] = {
    "htop",       "htop-ascii", "nano",           "nano-ascii",   "vim-split",
    "vim-scroll", "vim-wide",   "less",           "less-wide",    "man",
    "mc",         "tmux",       "dialog",         "dialog-ascii", "bash-readline",
    "bash-tabs",  "bash-wide",  "bash-new-emoji", "bash-modes",   "mc-ascii",
    "whiptail",   "top",        "bash-scroll",    "vim-color",    "vimdiff",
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
