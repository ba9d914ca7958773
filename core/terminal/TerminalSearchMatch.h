// One search hit: the line, the column span in cells, and the line's own text.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace vornterm {

// A line's text shared by all the matches found in that line: a one-letter query in a long line
// finds hundreds of matches, and each keeping its own copy multiplied the memory by as many.
class TerminalLineText {
public:
    TerminalLineText() = default;
    TerminalLineText(std::string text)
        : m_text(std::make_shared<const std::string>(std::move(text))) {}
    TerminalLineText(const char* text)
        : TerminalLineText(std::string(text)) {}
    explicit TerminalLineText(std::shared_ptr<const std::string> text)
        : m_text(std::move(text)) {}

    const std::string& str() const {
        static const std::string kEmpty;
        return m_text ? *m_text : kEmpty;
    }
    operator const std::string&() const { return str(); }
    bool empty() const { return str().empty(); }
    // True when two matches hold the very same text object.
    bool sharesWith(const TerminalLineText& other) const { return m_text == other.m_text; }

    friend bool operator==(const TerminalLineText& a, const TerminalLineText& b) {
        return a.str() == b.str();
    }
    friend bool operator==(const TerminalLineText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const TerminalLineText& a, const char* b) { return a.str() == b; }
    friend std::ostream& operator<<(std::ostream& out, const TerminalLineText& text) {
        return out << text.str();
    }

private:
    std::shared_ptr<const std::string> m_text;
};

struct TerminalSearchMatch {
    int lineIndex = 0;
    int columnStart = 0; // cell column where the match starts
    int length = 0;      // cells it covers: a wide character counts two
    TerminalLineText lineText;

    friend bool operator==(const TerminalSearchMatch&, const TerminalSearchMatch&) = default;
};

} // namespace vornterm

template <>
struct std::hash<vornterm::TerminalSearchMatch> {
    std::size_t operator()(const vornterm::TerminalSearchMatch& m) const noexcept {
        std::size_t h = std::hash<int>{}(m.lineIndex);
        h = h * 31 + std::hash<int>{}(m.columnStart);
        h = h * 31 + std::hash<int>{}(m.length);
        return h * 31 + std::hash<std::string>{}(m.lineText.str());
    }
};
