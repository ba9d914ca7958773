// Fuzzes where output is cut into blocks: the same bytes fed whole and fed in small pieces must
// leave the same screen, scrollback, cursor, modes and title, and send the same replies. Long text
// is decoded many bytes at a time and short pieces never are, so this compares the two ways.
#include "core/terminal/ANSITerminalEmulator.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace {

using vornterm::ANSITerminalEmulator;
using vornterm::TerminalRowView;
using vornterm::TerminalSnapshot;

// Everything a snapshot shows except its revision, which counts the blocks fed.
std::string describe(const TerminalSnapshot& s) {
    std::string out = s.windowTitle();
    const auto number = [&out](std::size_t value) { out += std::to_string(value) + ','; };
    number(std::size_t(s.cursorRow()));
    number(std::size_t(s.cursorCol()));
    number(std::size_t(s.cursorVisible()) | std::size_t(s.isAlternateScreen()) << 1 |
           std::size_t(s.applicationCursorKeys()) << 2 | std::size_t(s.bracketedPasteMode()) << 3);
    out.append(reinterpret_cast<const char*>(&s.modes()), sizeof s.modes());
    for (int line = 0; line < s.totalLineCount(); ++line) {
        const TerminalRowView row = s.line(line);
        out += '\n';
        for (int col = 0; col < row.size(); ++col) {
            number(std::size_t(row.scalar(col)));
            number(std::hash<vornterm::TerminalCellAttributes>{}(row.attributes(col)));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 7;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    ANSITerminalEmulator whole(6, 17, 40);
    ANSITerminalEmulator pieces(6, 17, 40);
    whole.feed(bytes);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        pieces.feed(bytes.subspan(at, std::min(piece, bytes.size() - at)));
    }
    if (describe(whole.snapshot()) != describe(pieces.snapshot())) {
        std::fprintf(stderr, "the screen depends on how the bytes were cut (pieces of %zu)\n",
                     piece);
        std::abort();
    }
    if (whole.takeReplies() != pieces.takeReplies()) {
        std::fprintf(stderr, "the replies depend on how the bytes were cut\n");
        std::abort();
    }
    return 0;
}
