// Parsing of "vornterm:" URLs: RFC 3986 syntax, query splitting and percent-decoding by
// uriparser, then the command rules on top.
#include "core/library/TermURLCommand.h"

#include "core/library/TermTextTrimming.h"
#include "core/ssh/SSHCommandBuilder.h"
#include "core/ssh/SSHText.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <uriparser/Uri.h>
#include <vector>

namespace vornterm {

namespace {

constexpr std::string_view kScheme = "vornterm";

std::string asciiLowercased(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return lower;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && asciiLowercased(a) == asciiLowercased(b);
}

std::string rangeText(const UriTextRangeA& range) {
    if (range.first == nullptr || range.afterLast == nullptr || range.afterLast <= range.first) {
        return {};
    }
    return std::string(range.first, range.afterLast);
}

// Percent-decodes every %XX group ("+" stays a plus sign). The returned length keeps a decoded
// NUL byte inside the text instead of ending it there.
std::string percentDecoded(std::string text) {
    if (text.empty()) {
        return text;
    }
    const char* end = uriUnescapeInPlaceExA(text.data(), URI_FALSE, URI_BR_DONT_TOUCH);
    text.resize(static_cast<std::size_t>(end - text.data()));
    return text;
}

// Links arrive as the desktop passes them: raw UTF-8 and spaces in query values ("id=Veritabanı
// Tüneli"). Percent-encodes every byte that may not stand in a URI so the strict parser reads
// them; "%" stays, so existing escapes are kept. Brackets are legal only around an IP literal in
// the authority, so in the query they are encoded too.
std::string withIllegalBytesEncoded(std::string_view url) {
    static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=%";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(url.size());
    bool inQuery = false;
    for (const char character : url) {
        const auto byte = static_cast<unsigned char>(character);
        inQuery = inQuery || character == '?';
        const bool alphanumeric = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                  (byte >= '0' && byte <= '9');
        const bool bracket = character == '[' || character == ']';
        if (byte != 0 && (alphanumeric || kAllowed.find(character) != std::string_view::npos) &&
            !(inQuery && bracket)) {
            encoded.push_back(character);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

// The action: the host part, or without one the path with its outer slashes removed.
std::string actionOf(const UriUriA& uri) {
    std::string action = rangeText(uri.hostText);
    if (action.empty()) {
        for (const UriPathSegmentA* segment = uri.pathHead; segment; segment = segment->next) {
            if (segment != uri.pathHead) {
                action += '/';
            }
            action += rangeText(segment->text);
        }
    }
    action = percentDecoded(std::move(action));
    const auto first = action.find_first_not_of('/');
    if (first == std::string::npos) {
        return {};
    }
    return action.substr(first, action.find_last_not_of('/') - first + 1);
}

struct QueryItem {
    std::string name;
    std::optional<std::string> value; // nothing when the item has no "="
};

struct QueryListFree {
    void operator()(UriQueryListA* list) const { uriFreeQueryListA(list); }
};

// The query items in order, or nothing when the query cannot be split.
std::optional<std::vector<QueryItem>> queryItemsOf(const UriUriA& uri) {
    std::vector<QueryItem> items;
    if (uri.query.first == nullptr || uri.query.afterLast <= uri.query.first) {
        return items;
    }
    // The splitter hands back NUL-terminated texts, so a decoded NUL would silently cut a value
    // short ("ex%00ample" read as "ex"). No command has a use for NUL: refuse such a query.
    const std::string raw = rangeText(uri.query);
    for (std::size_t at = raw.find('%'); at != std::string::npos; at = raw.find('%', at + 1)) {
        if (raw.compare(at, 3, "%00") == 0) {
            return std::nullopt;
        }
    }
    UriQueryListA* list = nullptr;
    int count = 0;
    if (uriDissectQueryMallocExA(&list, &count, uri.query.first, uri.query.afterLast, URI_FALSE,
                                 URI_BR_DONT_TOUCH) != URI_SUCCESS) {
        return std::nullopt;
    }
    std::unique_ptr<UriQueryListA, QueryListFree> guard(list);
    for (const UriQueryListA* item = list; item; item = item->next) {
        // A name or value that decodes to broken UTF-8 ("%FF") would reach the host check and
        // the screen as bytes no text can hold: refuse the whole query.
        if ((item->key && !detail::isValidUTF8(item->key)) ||
            (item->value && !detail::isValidUTF8(item->value))) {
            return std::nullopt;
        }
        items.push_back({item->key ? item->key : "",
                         item->value ? std::optional<std::string>(item->value) : std::nullopt});
    }
    return items;
}

// The first item of that name (any letter case) decides; its value trimmed, or nothing when it
// has no value or there is no such item.
std::optional<std::string> valueOf(const std::vector<QueryItem>& items, std::string_view name) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const QueryItem& item) {
        return equalsIgnoringCase(item.name, name);
    });
    if (found == items.end() || !found->value) {
        return std::nullopt;
    }
    return detail::trimWhitespaceAndNewlines(*found->value);
}

// A decimal integer with an optional sign that fits in 64 bits, else nothing.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const std::string digits = (negative ? "-" : "") + std::string(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<TermURLCommand> sshCommand(const std::vector<QueryItem>& items) {
    const auto host = valueOf(items, "host");
    if (!host || host->empty() || !SSHCommandBuilder::isSafeHostToken(*host)) {
        return std::nullopt;
    }
    auto user = valueOf(items, "user");
    if (user && user->empty()) {
        user.reset();
    }
    if (user && !SSHCommandBuilder::isSafeUserToken(*user)) {
        return std::nullopt;
    }
    std::optional<std::int64_t> port;
    if (const auto portText = valueOf(items, "port"); portText && !portText->empty()) {
        port = decimalInteger(*portText);
        if (!port || *port < 1 || *port > 65535) {
            return std::nullopt;
        }
    }
    return TermURLCommand::ssh(*host, std::move(user), port);
}

} // namespace

TermURLCommand TermURLCommand::ssh(std::string host, std::optional<std::string> user,
                                   std::optional<std::int64_t> port) {
    return {SSH{std::move(host), std::move(user), port}};
}

TermURLCommand TermURLCommand::tunnel(std::string id) {
    return {Tunnel{std::move(id)}};
}

TermURLCommand TermURLCommand::local() {
    return {Local{}};
}

TermURLCommand TermURLCommand::open() {
    return {Open{}};
}

std::optional<TermURLCommand> TermURLCommand::parse(std::string_view rawURL) {
    const std::string url = withIllegalBytesEncoded(rawURL);
    UriUriA uri;
    const char* errorPosition = nullptr;
    if (uriParseSingleUriExA(&uri, url.data(), url.data() + url.size(), &errorPosition) !=
        URI_SUCCESS) {
        return std::nullopt;
    }
    std::unique_ptr<UriUriA, decltype(&uriFreeUriMembersA)> guard(&uri, &uriFreeUriMembersA);

    if (!equalsIgnoringCase(rangeText(uri.scheme), kScheme)) {
        return std::nullopt;
    }
    const std::string action = asciiLowercased(actionOf(uri));
    if (action.empty() || action == "open" || action == "studio") {
        return open();
    }
    if (action == "local" || action == "shell") {
        return local();
    }
    if (action != "ssh" && action != "connect" && action != "tunnel") {
        return std::nullopt;
    }
    const auto items = queryItemsOf(uri);
    if (!items) {
        return std::nullopt;
    }
    if (action == "tunnel") {
        auto id = valueOf(*items, "id");
        if (!id || id->empty()) {
            return std::nullopt;
        }
        return tunnel(std::move(*id));
    }
    return sshCommand(*items);
}

} // namespace vornterm
