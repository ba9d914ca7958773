// Replays byte files through the screen model and reports the final state as one JSON object.
#include "tools/vt-replay/VtReplay.h"

#include "core/terminal/ANSITerminalEmulator.h"
#include "core/terminal/TerminalCellAttributes.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace vornterm {
namespace {

using Json = nlohmann::ordered_json;

// This is the only exception runVtReplay catches and turns into status 2. Any other exception
// propagates to the caller.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Printed after every error message, and on its own for --help.
constexpr std::string_view kUsage =
    "usage: vt-replay [--rows=R] [--cols=C] [--scrollback=N] [--attrs] [--chunk=K] FILE|- ...\n"
    "       operations, in order: --resize=R,C --reset --clear --set-scrollback=N\n"
    "       --search=TEXT --search-case=TEXT\n";

// from_chars must consume the whole text. For example, "12x" stops at 'x' and is rejected. Empty
// text and values outside int's range are rejected too. A leading minus is accepted, so "-5"
// parses.
int parseInt(std::string_view text, std::string_view option) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        throw UsageError("vt-replay: " + std::string(option) + " needs an integer, got '" +
                         std::string(text) + "'");
    }
    return value;
}

std::string readAll(std::istream& stream) {
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// "-" reads whatever is left of the shared input stream, so a second "-" gets only what the first
// one did not consume. A file that cannot be opened and a stream that goes bad mid-read are
// reported with different messages.
std::string readFile(const std::string& path, std::istream& in) {
    if (path == "-") {
        return readAll(in);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw UsageError("vt-replay: cannot read file '" + path + "'");
    }
    std::string bytes = readAll(file);
    if (file.bad()) {
        throw UsageError("vt-replay: error while reading file '" + path + "'");
    }
    return bytes;
}

// Works on any row container that has size() and operator[]. Each row becomes the string that
// textForRow gives for it.
Json rowTexts(const auto& rows) {
    Json texts = Json::array();
    for (int i = 0; i < rows.size(); ++i) {
        texts.push_back(ANSITerminalEmulator::textForRow(rows[i]));
    }
    return texts;
}

// Scans every line counted by totalLineCount and skips cells with default attributes. Each stretch
// of adjacent cells with equal attributes becomes one run. For example, bold "ab" followed by a
// plain "c" gives one run at col 0 with text "ab".
Json attributeRuns(const TerminalSnapshot& snapshot) {
    Json runs = Json::array();
    const TerminalCellAttributes defaults = TerminalCellAttributes::defaultAttributes();
    for (int line = 0; line < snapshot.totalLineCount(); ++line) {
        const TerminalRowView row = snapshot.line(line);
        int col = 0;
        while (col < row.size()) {
            const TerminalCellAttributes& attrs = row.attributes(col);
            if (attrs == defaults) {
                ++col;
                continue;
            }
            const int start = col;
            std::string text;
            while (col < row.size() && row.attributes(col) == attrs) {
                text += row.cell(col).character;
                ++col;
            }
            runs.push_back({{"line", line},
                            {"col", start},
                            {"text", text},
                            {"attributes", nlohmann::json(attrs)}});
        }
    }
    return runs;
}

// Collects construction options and applies files and operations in argument order. The emulator
// is built only when the first file or operation needs it, so sizes given earlier take effect.
class Replay {
public:
    explicit Replay(std::istream& in)
        : m_in(in) {}

    void apply(const std::string& arg) {
        // Splits at the first '=' only, so "--search=a=b" searches for "a=b".
        const auto eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        const bool hasValue = eq != std::string::npos;

        // Every argument not starting with "--" is treated as a file path, including "-" and
        // things like "-x".
        if (arg == "-" || !arg.starts_with("--")) {
            feedFile(arg);
        } else if (name == "--rows" || name == "--cols" || name == "--scrollback") {
            setConstructionValue(name, value, hasValue);
        } else if (name == "--chunk") {
            // The chunk size may be set anywhere and applies only to files fed after it.
            m_chunk = parseInt(requireValue(name, value, hasValue), name);
            if (m_chunk < 1) {
                throw UsageError("vt-replay: --chunk must be at least 1");
            }
        } else if (name == "--attrs" && !hasValue) {
            m_attrs = true;
        } else if (name == "--resize") {
            resize(requireValue(name, value, hasValue));
        } else if (name == "--reset" && !hasValue) {
            emulator().reset();
        } else if (name == "--clear" && !hasValue) {
            emulator().clearScrollbackAndScreen();
        } else if (name == "--set-scrollback") {
            emulator().setMaxScrollback(parseInt(requireValue(name, value, hasValue), name));
        } else if (name == "--search" || name == "--search-case") {
            search(requireValue(name, value, hasValue), name == "--search-case");
        } else {
            throw UsageError("vt-replay: unknown argument '" + arg + "'");
        }
    }

    Json report() {
        // Calling emulator() here means a run with no files still reports a blank screen of the
        // configured size.
        ANSITerminalEmulator& emu = emulator();
        const TerminalSnapshot snap = emu.snapshot();
        Json result;
        result["rows"] = snap.rows();
        result["cols"] = snap.cols();
        result["cursorRow"] = snap.cursorRow();
        result["cursorCol"] = snap.cursorCol();
        result["cursorVisible"] = snap.cursorVisible();
        result["windowTitle"] = snap.windowTitle();
        result["isAlternateScreen"] = snap.isAlternateScreen();
        result["applicationCursorKeys"] = snap.applicationCursorKeys();
        result["bracketedPasteMode"] = snap.bracketedPasteMode();
        result["revision"] = snap.revision();
        result["bellCount"] = emu.bellCount();
        result["scrollback"] = rowTexts(snap.scrollback());
        result["grid"] = rowTexts(snap.grid());
        // Records each scrollback row's cell count, which its trimmed text alone does not show.
        Json widths = Json::array();
        for (int i = 0; i < snap.scrollback().size(); ++i) {
            widths.push_back(snap.scrollback()[i].size());
        }
        result["scrollbackWidths"] = widths;
        result["searches"] = m_searches;
        result["replies"] = m_replies;
        // Per-cell attributes are reported only when --attrs was given.
        if (m_attrs) {
            result["cells"] = attributeRuns(snap);
        }
        return result;
    }

private:
    static std::string requireValue(const std::string& name, const std::string& value,
                                    bool hasValue) {
        if (!hasValue) {
            throw UsageError("vt-replay: " + name + " needs a value (" + name + "=...)");
        }
        return value;
    }

    // Creates the emulator with whatever rows, cols and scrollback have been set by this point.
    // Later construction options are then refused.
    ANSITerminalEmulator& emulator() {
        if (!m_emulator) {
            m_emulator = std::make_unique<ANSITerminalEmulator>(m_rows, m_cols, m_scrollback);
        }
        return *m_emulator;
    }

    void setConstructionValue(const std::string& name, const std::string& value, bool hasValue) {
        if (m_emulator) {
            throw UsageError("vt-replay: " + name +
                             " must come before the first file or operation");
        }
        const int number = parseInt(requireValue(name, value, hasValue), name);
        (name == "--rows" ? m_rows : name == "--cols" ? m_cols : m_scrollback) = number;
    }

    void feedFile(const std::string& path) {
        const std::string bytes = readFile(path, m_in);
        ANSITerminalEmulator& emu = emulator();
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        // With no --chunk, the whole file goes to the emulator in a single feed call.
        if (!m_chunk) {
            emu.feed(std::span(data, bytes.size()));
            m_replies += emu.takeReplies();
            return;
        }
        // Splits the file into pieces of K bytes, with the last piece shorter. For example, 10
        // bytes with K=4 are fed as 4, 4 and 2. Replies are collected after every piece.
        for (std::size_t offset = 0; offset < bytes.size(); offset += std::size_t(*m_chunk)) {
            const std::size_t length = std::min(std::size_t(*m_chunk), bytes.size() - offset);
            emu.feed(std::span(data + offset, length));
            m_replies += emu.takeReplies(); // taken as a session would, so the bound never bites
        }
    }

    void resize(const std::string& value) {
        // Splits at the first comma. "24" has no comma and is rejected, and "24,80,1" fails
        // because "80,1" is not an integer.
        const auto comma = value.find(',');
        if (comma == std::string::npos) {
            throw UsageError("vt-replay: --resize needs R,C");
        }
        emulator().resize(parseInt(value.substr(0, comma), "--resize"),
                          parseInt(value.substr(comma + 1), "--resize"));
    }

    void search(const std::string& query, bool caseSensitive) {
        Json matches = Json::array();
        // The search runs against the screen as it is at this point in the argument order. Results
        // are appended in the order the searches appear.
        for (const TerminalSearchMatch& m : emulator().search(query, caseSensitive)) {
            matches.push_back({{"lineIndex", m.lineIndex},
                               {"columnStart", m.columnStart},
                               {"length", m.length},
                               {"lineText", m.lineText.str()}});
        }
        m_searches.push_back(
            {{"query", query}, {"caseSensitive", caseSensitive}, {"matches", matches}});
    }

    std::istream& m_in;
    std::unique_ptr<ANSITerminalEmulator> m_emulator;
    int m_rows = 24;
    int m_cols = 80;
    int m_scrollback = 1000;
    // Left empty unless --chunk is given, in which case it holds a value of at least 1.
    std::optional<int> m_chunk;
    bool m_attrs = false;
    Json m_searches = Json::array();
    // Every answer the screen model gave, in order: what a session writes back to the child.
    std::string m_replies;
};

} // namespace

int runVtReplay(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err) {
    try {
        // Help is printed only when it is the sole argument. Among other arguments, "--help" is
        // reported as an unknown argument.
        if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
            out << kUsage;
            return 0;
        }
        Replay replay(in);
        for (const std::string& arg : args) {
            replay.apply(arg);
        }
        // The report is indented by 2 and written without ASCII escaping. Invalid UTF-8 in row
        // text is replaced rather than causing dump to throw.
        out << replay.report().dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        return 0;
    } catch (const UsageError& e) {
        err << e.what() << '\n' << kUsage;
        return 2;
    }
}

} // namespace vornterm
