// Baseline: libtsm's screen and VT parser fed the same blocks.
#pragma once

#include <cstdint>
#include <span>

struct tsm_screen;
struct tsm_vte;

namespace vornterm::bench {

// Owns one libtsm screen (with libtsm's own bounded scrollback) and its VT state machine.
class LibtsmDriver {
public:
    LibtsmDriver(int rows, int cols, int maxScrollback);
    ~LibtsmDriver();
    LibtsmDriver(const LibtsmDriver&) = delete;
    LibtsmDriver& operator=(const LibtsmDriver&) = delete;

    void feed(std::span<const std::uint8_t> bytes);

private:
    tsm_screen* m_screen = nullptr;
    tsm_vte* m_vte = nullptr;
};

} // namespace vornterm::bench
