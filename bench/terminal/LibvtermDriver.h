// Baseline: libvterm's screen layer fed the same blocks, with a bounded scrollback of its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace vornterm::bench {

// Owns one libvterm terminal with its screen layer, UTF-8 on, the alternate screen enabled and
// every screen callback installed. Lines pushed off the top are copied into a ring of
// `maxScrollback` rows, as a terminal built on libvterm has to keep them itself.
class LibvtermDriver {
public:
    LibvtermDriver(int rows, int cols, int maxScrollback);
    ~LibvtermDriver();
    LibvtermDriver(const LibvtermDriver&) = delete;
    LibvtermDriver& operator=(const LibvtermDriver&) = delete;

    void feed(std::span<const std::uint8_t> bytes);
    int scrollbackRows() const { return m_scrollbackCount; }

private:
    static int onPushLine(int cols, const void* cells, void* user);

    VTerm* m_vterm = nullptr;
    VTermScreen* m_screen = nullptr;
    int m_cols;
    int m_maxScrollback;
    std::vector<std::uint8_t> m_scrollback; // maxScrollback rows of cols cells, as a ring
    int m_scrollbackNext = 0;
    int m_scrollbackCount = 0;
};

} // namespace vornterm::bench
