// The process-wide cluster table: written under a lock, read without one.
#include "core/terminal/TerminalClusters.h"

#include "core/terminal/TerminalCell.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace vornterm {
namespace {

// One interned cluster: its scalars copied in, and how many of them are used. The count is at most
// kMaxScalars (8), so it fits in a byte.
struct Entry {
    std::array<char32_t, TerminalClusters::kMaxScalars> scalars;
    std::uint8_t count;
};

// Each chunk holds 1024 entries, which makes 2^17 / 1024 = 128 chunks. An index splits into a
// chunk number (its high bits) and a slot (its low 10 bits). The assert checks that the last id,
// 0x110001 + 131071 = 0x130000, stays within the marker range.
constexpr std::size_t kChunkBits = 10;
constexpr std::size_t kChunkSize = std::size_t(1) << kChunkBits;
constexpr std::size_t kChunks = TerminalClusters::kMaxClusters / kChunkSize;
static_assert(kFirstClusterId + TerminalClusters::kMaxClusters - 1 <= kLastClusterId);

struct Table {
    std::mutex lock;
    std::unordered_map<std::u32string, char32_t> ids; // under `lock`
    std::size_t count = 0;                            // under `lock`
    // A chunk is published whole before any id in it is handed out; entries never change.
    std::array<std::atomic<Entry*>, kChunks> chunks{};
    // These own the chunk arrays and keep them alive; readers go only through `chunks`.
    std::array<std::unique_ptr<Entry[]>, kChunks> owners; // under `lock`
    std::atomic<std::size_t> published{0};
};

Table& table() {
    static Table* instance = new Table(); // never destroyed: cells may outlive static teardown
    return *instance;
}

// Expects a cluster id. For example, id 0x110001 + 1500 gives index 1500, which is chunk 1, slot
// 476. Gives null when that chunk has not been stored yet.
const Entry* entry(char32_t id) {
    const std::size_t index = std::size_t(id - kFirstClusterId);
    const Entry* chunk = table().chunks[index >> kChunkBits].load(std::memory_order_acquire);
    return chunk ? &chunk[index & (kChunkSize - 1)] : nullptr;
}

} // namespace

// Empty text gives a space, and one scalar is its own cell value. Longer text is cut to eight
// scalars before the lookup, so clusters that differ only after the eighth share an id. A repeated
// cluster gets back its existing id.
char32_t TerminalClusters::intern(std::u32string_view scalars) {
    if (scalars.empty()) {
        return U' ';
    }
    if (scalars.size() == 1) {
        return scalars.front();
    }
    scalars = scalars.substr(0, kMaxScalars);
    Table& t = table();
    std::lock_guard guard(t.lock);
    const std::u32string key(scalars);
    if (const auto found = t.ids.find(key); found != t.ids.end()) {
        return found->second;
    }
    if (t.count == kMaxClusters) {
        return scalars.front(); // full: the base alone still shows the right character
    }
    const std::size_t index = t.count;
    const std::size_t chunk = index >> kChunkBits;
    // A chunk is allocated when its first index is reached. It is stored with release so that a
    // reader loading it with acquire sees the allocated array.
    if (!t.owners[chunk]) {
        t.owners[chunk] = std::make_unique<Entry[]>(kChunkSize);
        t.chunks[chunk].store(t.owners[chunk].get(), std::memory_order_release);
    }
    Entry& slot = t.owners[chunk][index & (kChunkSize - 1)];
    std::copy(scalars.begin(), scalars.end(), slot.scalars.begin());
    slot.count = std::uint8_t(scalars.size());
    // Index 0 gives id 0x110001.
    const char32_t id = kFirstClusterId + char32_t(index);
    t.ids.emplace(key, id);
    ++t.count;
    // Published after the count is raised, with release, so size() never reports more entries than
    // have been filled.
    t.published.store(t.count, std::memory_order_release);
    return id;
}

std::u32string_view TerminalClusters::scalars(char32_t id) {
    if (!isClusterId(id)) {
        return {};
    }
    const Entry* e = entry(id);
    return e ? std::u32string_view(e->scalars.data(), e->count) : std::u32string_view();
}

// A continuation, or a cluster id whose chunk is not yet stored, shows as a space.
char32_t TerminalClusters::base(char32_t cellValue) {
    if (cellValue == kWideContinuation) {
        return U' ';
    }
    if (isClusterId(cellValue)) {
        const std::u32string_view s = scalars(cellValue);
        return s.empty() ? U' ' : s.front();
    }
    return cellValue;
}

void TerminalClusters::appendUtf8(std::string& out, char32_t cellValue) {
    // ASCII takes one byte directly; a continuation appends nothing.
    if (cellValue < 0x80) {
        out.push_back(char(cellValue));
    } else if (cellValue == kWideContinuation) {
        return;
    } else if (isClusterId(cellValue)) {
        for (const char32_t c : scalars(cellValue)) {
            vornterm::appendUtf8(out, c);
        }
    } else {
        vornterm::appendUtf8(out, cellValue);
    }
}

std::size_t TerminalClusters::size() {
    return table().published.load(std::memory_order_acquire);
}

} // namespace vornterm
