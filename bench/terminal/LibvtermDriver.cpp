// libvterm baseline driver.
#include "bench/terminal/LibvtermDriver.h"

#include <algorithm>
#include <cstring>
#include <vterm.h>

namespace vornterm::bench {
namespace {

int onDamage(VTermRect, void*) {
    return 1;
}
// Claiming the move as handled is what a renderer that blits does; it spares libvterm the
// damage it would otherwise report for the moved area.
int onMoveRect(VTermRect, VTermRect, void*) {
    return 1;
}
int onMoveCursor(VTermPos, VTermPos, int, void*) {
    return 1;
}
int onSetTermProp(VTermProp, VTermValue*, void*) {
    return 1;
}
int onBell(void*) {
    return 1;
}
int onResize(int, int, void*) {
    return 1;
}
int onPopLine(int, VTermScreenCell*, void*) {
    return 0;
}
// Replies to queries are discarded, as the model under test never answers them either.
void onOutput(const char*, size_t, void*) {}

} // namespace

LibvtermDriver::LibvtermDriver(int rows, int cols, int maxScrollback)
    : m_cols(cols)
    , m_maxScrollback(maxScrollback) {
    static const VTermScreenCallbacks kCallbacks = {
        onDamage,
        onMoveRect,
        onMoveCursor,
        onSetTermProp,
        onBell,
        onResize,
        [](int lineCols, const VTermScreenCell* cells, void* user) {
            return onPushLine(lineCols, cells, user);
        },
        onPopLine,
    };
    // Allocated up front so that the timed feed does not pay for it.
    m_scrollback.resize(static_cast<std::size_t>(cols) * sizeof(VTermScreenCell) *
                        static_cast<std::size_t>(std::max(maxScrollback, 0)));
    m_vterm = vterm_new(rows, cols);
    vterm_set_utf8(m_vterm, 1);
    vterm_output_set_callback(m_vterm, onOutput, nullptr);
    m_screen = vterm_obtain_screen(m_vterm);
    vterm_screen_set_callbacks(m_screen, &kCallbacks, this);
    vterm_screen_enable_altscreen(m_screen, 1);
    // Row merging was the fastest of libvterm's damage modes on these corpora.
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_ROW);
    vterm_screen_reset(m_screen, 1);
}

LibvtermDriver::~LibvtermDriver() {
    vterm_free(m_vterm);
}

void LibvtermDriver::feed(std::span<const std::uint8_t> bytes) {
    vterm_input_write(m_vterm, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    vterm_screen_flush_damage(m_screen);
}

int LibvtermDriver::onPushLine(int cols, const void* cells, void* user) {
    auto* self = static_cast<LibvtermDriver*>(user);
    if (self->m_maxScrollback <= 0) {
        return 1;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(self->m_cols) * sizeof(VTermScreenCell);
    const std::size_t copied =
        std::min(rowBytes, static_cast<std::size_t>(cols) * sizeof(VTermScreenCell));
    std::memcpy(self->m_scrollback.data() +
                    rowBytes * static_cast<std::size_t>(self->m_scrollbackNext),
                cells, copied);
    self->m_scrollbackNext = (self->m_scrollbackNext + 1) % self->m_maxScrollback;
    if (self->m_scrollbackCount < self->m_maxScrollback) {
        ++self->m_scrollbackCount;
    }
    return 1;
}

} // namespace vornterm::bench
