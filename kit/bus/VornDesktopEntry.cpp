// Reading the parts of a freedesktop desktop entry that launching needs.
#include "kit/bus/VornDesktopEntry.h"

#include "kit/bus/VornAtomicFile.h"

namespace vornkit {

namespace {

std::string_view trim(std::string_view text) {
    // Carriage return counts as space so files with CRLF line endings parse the same as LF ones.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The escapes every string value may carry: \s \n \t \r \\.
std::string unescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the very end is kept literally.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
        case 's':
            out.push_back(' ');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case '\\':
            out.push_back('\\');
            break;
        // An unknown escape keeps both characters, so "\;" stays "\;".
        default:
            out.push_back('\\');
            out.push_back(value[i]);
            break;
        }
    }
    return out;
}

} // namespace

// Reads line by line and takes keys only while inside the [Desktop Entry] group.
std::optional<VornDesktopEntry> VornDesktopEntry::parse(std::string_view text) {
    VornDesktopEntry entry;
    bool inMainGroup = false;
    bool haveExec = false;
    std::istringstream lines{std::string(text)};
    for (std::string raw; std::getline(lines, raw);) {
        const std::string_view line = trim(raw);
        // The check runs after trimming, so an indented "#" line is a comment too.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Any other group header, such as an action group, switches key reading off until
            // [Desktop Entry] appears again.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trim(line.substr(0, eq));
        // The value is trimmed before unescaping, so "Name = Vorn\sTerm\s " gives "Vorn Term "
        // with the escaped trailing space kept.
        const std::string value = unescapeValue(trim(line.substr(eq + 1)));
        // The first occurrence wins; localised variants such as Name[tr] are other keys.
        if (key == "Exec" && !haveExec) {
            entry.exec = value;
            haveExec = true;
        } else if (key == "Name" && entry.name.empty()) {
            entry.name = value;
        }
    }
    // An "Exec=" line with an empty value still counts as present; splitExec later rejects the
    // empty command.
    if (!haveExec) {
        return std::nullopt;
    }
    return entry;
}

std::optional<VornDesktopEntry> VornDesktopEntry::load(const std::filesystem::path& file) {
    const auto contents = readWholeFile(file);
    if (!contents) {
        return std::nullopt;
    }
    return parse(*contents);
}

std::optional<std::vector<std::string>> VornDesktopEntry::splitExec(std::string_view exec) {
    std::vector<std::string> argv;
    std::string current;
    bool inArgument = false; // something (even "") started an argument
    bool hasLiteral = false; // the argument holds more than removed field codes
    bool quoted = false;
    // An argument is emitted only if it held literal content, so "app %U" gives ["app"] and the
    // lone %U leaves nothing.
    auto finish = [&] {
        if (inArgument && hasLiteral) {
            argv.push_back(current);
        }
        current.clear();
        inArgument = hasLiteral = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                current.push_back(exec[++i]);
            } else if (c == '%' && i + 1 < exec.size()) {
                if (exec[++i] == '%') {
                    current.push_back('%');
                }
            } else {
                current.push_back(c);
            }
            continue;
        }
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
            finish();
            break;
        case '"':
            quoted = true;
            inArgument = hasLiteral = true; // "" is a real, empty argument
            break;
        case '\\':
            inArgument = hasLiteral = true;
            if (i + 1 < exec.size()) {
                current.push_back(exec[++i]);
            }
            break;
        case '%':
            // For "--file=%f" the literal prefix already set hasLiteral, so the result is
            // "--file="; a bare field code leaves hasLiteral false and is discarded.
            inArgument = true;
            if (i + 1 < exec.size() && exec[i + 1] == '%') {
                current.push_back('%');
                hasLiteral = true;
            }
            // Skips the code letter; a "%" at the very end steps past the end and the loop stops.
            ++i; // a field code is dropped whole
            break;
        default:
            current.push_back(c);
            inArgument = hasLiteral = true;
            break;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    finish();
    // An empty first argument, e.g. Exec="" alone, has no program to run.
    if (argv.empty() || argv.front().empty()) {
        return std::nullopt;
    }
    return argv;
}

} // namespace vornkit
