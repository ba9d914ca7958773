// libtsm baseline driver.
#include "bench/terminal/LibtsmDriver.h"

#include <cstddef>
#include <libtsm.h>
#include <stdexcept>

namespace vornterm::bench {
namespace {

// Replies to queries are discarded: the benchmark measures reading output only.
void onWrite(tsm_vte*, const char*, size_t, void*) {}

} // namespace

LibtsmDriver::LibtsmDriver(int rows, int cols, int maxScrollback) {
    if (tsm_screen_new(&m_screen, nullptr, nullptr) < 0) {
        throw std::runtime_error("tsm_screen_new failed");
    }
    tsm_screen_set_max_sb(m_screen, static_cast<unsigned>(maxScrollback));
    tsm_screen_resize(m_screen, static_cast<unsigned>(cols), static_cast<unsigned>(rows));
    if (tsm_vte_new(&m_vte, m_screen, onWrite, nullptr, nullptr, nullptr) < 0) {
        tsm_screen_unref(m_screen);
        throw std::runtime_error("tsm_vte_new failed");
    }
}

LibtsmDriver::~LibtsmDriver() {
    tsm_vte_unref(m_vte);
    // The screen does not free its scrollback lines when it goes: cleared first, or every run
    // would leave its scrollback behind and later runs (of either program) would grow the heap
    // instead of reusing it.
    tsm_screen_clear_sb(m_screen);
    tsm_screen_unref(m_screen);
}

void LibtsmDriver::feed(std::span<const std::uint8_t> bytes) {
    tsm_vte_input(m_vte, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace vornterm::bench
