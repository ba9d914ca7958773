// Deterministic byte streams that imitate what child programs write to a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vornterm::bench {

// One named stream of terminal output. The bytes are fixed for a given size: every generator uses
// its own fixed seed, so two runs (and two machines) feed exactly the same input.
struct BenchCorpus {
    std::string name;
    std::string description;
    std::vector<std::uint8_t> bytes;
};

// Printable ASCII lines of varying length, some wider than the screen, ending in CR LF.
BenchCorpus makePlainAsciiCorpus(std::size_t targetBytes);

// The plain lines' words interleaved with dense colour changes: 16-colour, 256-colour and direct
// colour, in semicolon and colon forms, plus flags and resets.
BenchCorpus makeColourCorpus(std::size_t targetBytes);

// Full-screen redraws as an editor or a monitor sends them: alternate screen, absolute cursor
// positioning, erases, scroll regions with line feeds and reverse index, line and character
// insertion and deletion.
BenchCorpus makeFullScreenCorpus(std::size_t targetBytes);

// Lines of text in many scripts: two-, three- and four-byte UTF-8 sequences mixed with ASCII.
BenchCorpus makeMultilingualCorpus(std::size_t targetBytes);

// Log lines of Han, kana, Hangul, emoji and fullwidth text, every one of them two columns wide,
// mixed with ASCII words and time stamps.
BenchCorpus makeWideTextCorpus(std::size_t targetBytes);

// Many short lines, as from a log tail or a counting loop: nearly every few bytes scroll.
BenchCorpus makeShortLinesCorpus(std::size_t targetBytes);

// The six corpora above, in this order.
std::vector<BenchCorpus> makeAllCorpora(std::size_t targetBytes);

// `count` lines of exactly `width` printable ASCII characters, each followed by CR LF, for
// filling a scrollback. With `coloured`, every few characters change the direct colour.
std::vector<std::uint8_t> makeFullWidthLines(int count, int width, bool coloured);

} // namespace vornterm::bench
