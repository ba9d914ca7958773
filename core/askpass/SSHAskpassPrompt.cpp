// Prompt classification by the fixed texts OpenSSH asks with. Anything unrecognised is "other",
// so a new or odd prompt is never answered with a stored secret.
#include "core/askpass/SSHAskpassPrompt.h"

#include <string>

namespace vornterm::SSHAskpassPrompt {

namespace {

// Only the bytes A to Z are changed, so UTF-8 sequences pass through untouched and the matching
// below ignores case only for ASCII; for example, "Password:" becomes "password:".
std::string lowerASCII(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

// ssh ends its questions with ": ", so the end is trimmed before exact comparisons; for example,
// "Password: \n" becomes "Password:". Leading text is kept and must still match.
std::string_view trimmedEnd(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal
    // instead of throwing.
    return text.substr(0, prefix.size()) == prefix;
}

// "(user@host) Password:", which ssh makes of a keyboard-interactive password question.
bool isQualifiedBarePassword(std::string_view line) {
    if (!startsWith(line, "(")) {
        return false;
    }
    // The first ") " closes the qualifier. For "(alice@host) password:", close is 11, "alice@host"
    // holds an '@', and the rest from index 13 is exactly "password:".
    const auto close = line.find(") ");
    if (close == std::string_view::npos ||
        line.substr(1, close - 1).find('@') == std::string_view::npos) {
        return false;
    }
    return line.substr(close + 2) == "password:";
}

} // namespace

SSHAskpassPromptKind classify(std::string_view prompt) {
    // Trimming comes before lowering, so case and trailing whitespace or newlines never change the
    // kind.
    const std::string line = lowerASCII(trimmedEnd(prompt));
    // A recognised question is one line; several lines carry a warning or a server's text.
    if (line.find('\n') != std::string::npos) {
        // A prompt of several lines can only be a confirmation or other, never answerable, so a
        // server text that ends in "Password:" cannot draw a stored secret.
        return line.find("(yes/no") != std::string::npos ? SSHAskpassPromptKind::confirmation
                                                         : SSHAskpassPromptKind::other;
    }
    if (line.find("(yes/no") != std::string::npos) {
        return SSHAskpassPromptKind::confirmation;
    }
    // "alice@host's password:" matches; the '@' keeps phrases like "new user's password:" out.
    if (endsWith(line, "'s password:") && line.find('@') != std::string::npos) {
        return SSHAskpassPromptKind::password;
    }
    // An exact comparison, so "new password:" or "enter password:" stay other.
    if (line == "password:" || isQualifiedBarePassword(line)) {
        return SSHAskpassPromptKind::password;
    }
    // For example, "enter passphrase for key '/home/a/.ssh/id_ed25519':" passes both checks.
    if (startsWith(line, "enter passphrase for key '") && endsWith(line, "':")) {
        return SSHAskpassPromptKind::keyPassphrase;
    }
    return SSHAskpassPromptKind::other;
}

bool isAnswerable(SSHAskpassPromptKind kind) {
    return kind == SSHAskpassPromptKind::password || kind == SSHAskpassPromptKind::keyPassphrase;
}

std::string summary(std::string_view prompt, std::size_t limit) {
    std::string_view first;
    std::string_view last;
    std::size_t start = 0;
    // The test is <= so that a text ending in '\n' still visits its empty final piece. After the
    // last piece, start becomes size + 1 and the loop ends; an empty prompt yields an empty
    // summary.
    while (start <= prompt.size()) {
        std::size_t end = prompt.find('\n', start);
        if (end == std::string_view::npos) {
            end = prompt.size();
        }
        std::string_view line = trimmedEnd(prompt.substr(start, end - start));
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        if (!line.empty()) {
            if (first.empty()) {
                first = line;
            }
            last = line;
        }
        start = end + 1;
    }
    std::string joined(first);
    // Positions are compared rather than contents, so a last line that repeats the first line's
    // text is still appended. With a single non-empty line, or none, both views point to the same
    // place and nothing is added.
    if (last.data() != first.data()) {
        joined += " … ";
        joined += last;
    }
    std::string printable;
    for (const char c : joined) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 and above are kept so UTF-8 text survives; only C0 bytes and DEL are dropped.
        if (byte >= 0x20 && byte != 0x7F) {
            printable.push_back(c);
        }
    }
    if (printable.size() > limit) {
        printable.resize(limit);
        // Never end inside a UTF-8 sequence: drop a last sequence the cut left incomplete.
        std::size_t lead = printable.size();
        // lead moves back over continuation bytes (10xxxxxx) to just past the lead byte of the
        // last sequence.
        while (lead > 0 && (static_cast<unsigned char>(printable[lead - 1]) & 0xC0) == 0x80) {
            --lead;
        }
        if (lead > 0) {
            const auto leadByte = static_cast<unsigned char>(printable[lead - 1]);
            const std::size_t length = leadByte >= 0xF0   ? 4
                                       : leadByte >= 0xE0 ? 3
                                       : leadByte >= 0xC0 ? 2
                                                          : 1;
            // For example, with limit 200, a lead byte 0xE2 at index 198 expects 3 bytes but only
            // 200 - 198 = 2 remain, so the string is cut to 198.
            if (printable.size() - (lead - 1) < length) {
                printable.resize(lead - 1);
            }
        }
        printable += "…";
    }
    return printable;
}

} // namespace vornterm::SSHAskpassPrompt
