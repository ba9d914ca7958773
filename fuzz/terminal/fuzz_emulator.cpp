// Fuzzes the screen model: arbitrary bytes in arbitrary block splits, interleaved with resizes,
// resets, clears, scrollback-limit changes, searches and snapshots. After every operation the
// emulator's invariants must hold and every snapshot taken earlier must be unchanged.
#include "core/terminal/ANSITerminalEmulator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace {

using vornterm::ANSITerminalEmulator;
using vornterm::TerminalCellAttributes;
using vornterm::TerminalRowView;
using vornterm::TerminalSnapshot;

// Aborting rather than returning makes the fuzzer record the input as a crash, with the reason
// already printed.
[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "broken invariant: %s\n", why.c_str());
    std::abort();
}

// Reads the script: each operation takes its arguments from the bytes that follow it.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size) {}
    bool done() const { return m_pos >= m_size; }
    // Once the script runs out, every argument reads as 0, so an operation cut short still runs: a
    // resize whose op byte is the last byte becomes resize(0, 0).
    std::uint8_t byte() { return done() ? 0 : m_data[m_pos++]; }
    std::span<const std::uint8_t> take(std::size_t n) {
        // Clamped to what is left, so take(200) with 5 bytes remaining returns 5 and m_pos never
        // passes m_size.
        n = std::min(n, m_size - m_pos);
        std::span<const std::uint8_t> out(m_data + m_pos, n);
        m_pos += n;
        return out;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

std::size_t hashAttributes(const TerminalCellAttributes& a) {
    return std::hash<TerminalCellAttributes>{}(a);
}

// A digest of everything a snapshot shows; equal digests before and after mean it did not change.
std::size_t digest(const TerminalSnapshot& s) {
    std::size_t h = std::hash<std::string>{}(s.windowTitle());
    // Each value is folded in with shifts of the running hash, so the result depends on the order
    // as well as the values.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::size_t(s.rows()));
    mix(std::size_t(s.cols()));
    mix(std::size_t(s.cursorRow()));
    mix(std::size_t(s.cursorCol()));
    mix(std::size_t(s.revision()));
    // The four flags share one mix as bits 0-3: a visible cursor on the alternate screen gives 1 |
    // 2 = 3.
    mix(std::size_t(s.cursorVisible()) | std::size_t(s.isAlternateScreen()) << 1 |
        std::size_t(s.applicationCursorKeys()) << 2 | std::size_t(s.bracketedPasteMode()) << 3);
    for (int line = 0; line < s.totalLineCount(); ++line) {
        const TerminalRowView row = s.line(line);
        // The row length is mixed in too, so a shortened row changes the digest even when its
        // remaining cells match.
        mix(std::size_t(row.size()));
        for (int col = 0; col < row.size(); ++col) {
            mix(std::size_t(row.scalar(col)));
            mix(hashAttributes(row.attributes(col)));
        }
    }
    return h;
}

// Rows times columns for the grid, a cursor on the screen, and scrollback within the limit the
// emulator reports.
void checkSnapshotShape(const TerminalSnapshot& s, int maxScrollback) {
    if (s.grid().size() != s.rows()) {
        fail("snapshot grid height");
    }
    for (int r = 0; r < s.grid().size(); ++r) {
        if (s.grid()[r].size() != s.cols()) {
            fail("snapshot grid width");
        }
    }
    if (s.cursorRow() < 0 || s.cursorRow() >= s.rows() || s.cursorCol() < 0 ||
        s.cursorCol() >= s.cols()) {
        fail("snapshot cursor outside the screen");
    }
    if (s.scrollback().size() > maxScrollback) {
        fail("snapshot scrollback over its limit");
    }
}

struct HeldSnapshot {
    TerminalSnapshot snapshot;
    std::size_t digest;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Script script(data, size);
    // Small sizes keep each run fast while still reaching every edge of the screen.
    ANSITerminalEmulator emulator(script.byte() % 40, script.byte() % 120, script.byte() % 64);
    std::vector<HeldSnapshot> held;

    // Every pass consumes at least the op byte, so the loop ends.
    while (!script.done()) {
        const std::uint8_t op = script.byte();
        // Cases 0-5 take six of the sixteen values and the other ten feed bytes, so most
        // operations are input. Op 0x84 is 4 (a search) with bit 7 set, making it case-sensitive.
        switch (op % 16) {
        case 0:
            emulator.resize(script.byte() % 48, script.byte() % 140);
            break;
        case 1:
            emulator.reset();
            break;
        case 2:
            emulator.clearScrollbackAndScreen();
            break;
        case 3:
            // Gives -8 to 71, so negative limits are tried as well.
            emulator.setMaxScrollback(int(script.byte() % 80) - 8);
            break;
        case 4: {
            // A query of 0 to 7 bytes; an empty one is allowed.
            auto query = script.take(script.byte() % 8);
            const bool caseSensitive = (op & 0x80) != 0;
            auto matches = emulator.search(
                std::string_view(reinterpret_cast<const char*>(query.data()), query.size()),
                caseSensitive);
            for (const auto& m : matches) {
                if (m.length < 0 || m.columnStart < 0 || m.lineText.empty()) {
                    fail("search match out of shape");
                }
            }
            break;
        }
        case 5: {
            TerminalSnapshot snap = emulator.snapshot();
            checkSnapshotShape(snap, emulator.maxScrollback());
            const std::size_t d = digest(snap);
            // At most four snapshots are kept, oldest dropped first, which bounds the digest work
            // done after each operation.
            if (held.size() == 4) {
                held.erase(held.begin());
            }
            held.push_back({std::move(snap), d});
            break;
        }
        default:
            // Asks for 1 to 256 bytes, though near the end take() may return fewer, or none.
            emulator.feed(script.take(std::size_t(script.byte()) + 1));
            break;
        }

        std::string why;
        if (!emulator.checkInvariants(&why)) {
            fail(why);
        }
        // A snapshot sharing storage with the emulator would show up here the first time a later
        // feed, resize or reset touched it.
        for (const HeldSnapshot& h : held) {
            if (digest(h.snapshot) != h.digest) {
                fail("a snapshot changed after it was taken");
            }
        }
    }
    return 0;
}
