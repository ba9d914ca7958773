// Parsing of "vornterm:" URL commands: what is accepted and everything that yields nothing.
#include "core/library/TermURLCommand.h"

#include <gtest/gtest.h>
#include <optional>

namespace vornterm {

// Readable failure output for gtest (found by argument-dependent lookup).
void PrintTo(const TermURLCommand& command, std::ostream* out) {
    std::visit(
        [out](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, TermURLCommand::SSH>) {
                *out << "ssh(" << value.host << ", " << value.user.value_or("<none>") << ", "
                     << (value.port ? std::to_string(*value.port) : "<none>") << ")";
            } else if constexpr (std::is_same_v<T, TermURLCommand::Tunnel>) {
                *out << "tunnel(" << value.id << ")";
            } else if constexpr (std::is_same_v<T, TermURLCommand::Local>) {
                *out << "local";
            } else {
                *out << "open";
            }
        },
        command.value);
}

} // namespace vornterm

namespace {

using vornterm::TermURLCommand;

// One parse case. An empty expected means parse must reject the URL.
struct URLCase {
    const char* url;
    // Compared as an optional, so a wrong command and a wrong rejection both fail.
    std::optional<TermURLCommand> expected;
};

// Taking the array by reference keeps N, so a case table can be passed without decaying to a
// pointer.
template <std::size_t N>
void expectAll(const URLCase (&cases)[N]) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Compares the whole optional, which uses TermURLCommand equality.
        EXPECT_EQ(TermURLCommand::parse(c.url), c.expected);
    }
}

// Scheme and action are matched without regard to case. "open", "studio" and an empty action all
// mean open, and open ignores any query. "shell" and "local" mean local, and "connect" means ssh.
// The action is matched after percent-decoding (%73 is "s"), and a path after it or a fragment is
// ignored. Query keys such as HOST, User and ID are matched without case, but values keep theirs.
// The slash-less form also works when the action stands alone.
TEST(TermURLCommand, acceptsTheFourActionsInAnyCase) {
    const URLCase cases[] = {
        {"vornterm://", TermURLCommand::open()},
        {"vornterm:", TermURLCommand::open()},
        {"vornterm://open", TermURLCommand::open()},
        {"vornterm://studio", TermURLCommand::open()},
        {"VORNTERM://Studio?host=ignored", TermURLCommand::open()},
        {"vornterm:///", TermURLCommand::open()},
        {"vornterm://shell", TermURLCommand::local()},
        {"vornterm://LOCAL/", TermURLCommand::local()},
        {"vornterm:local", TermURLCommand::local()},
        {"vornterm:/shell/", TermURLCommand::local()},
        {"vornterm:///shell", TermURLCommand::local()},
        {"vornterm://ssh?host=example&port=2222", TermURLCommand::ssh("example", {}, 2222)},
        {"VornTerm://SSH?host=example&port=2222", TermURLCommand::ssh("example", {}, 2222)},
        {"vornterm://connect?HOST=Web1&User=Deploy", TermURLCommand::ssh("Web1", "Deploy")},
        {"vornterm://ssh/anything?host=example", TermURLCommand::ssh("example")},
        {"vornterm://ssh?host=example#fragment", TermURLCommand::ssh("example")},
        {"vornterm://%73sh?host=example", TermURLCommand::ssh("example")},
        {"vornterm://tunnel?id=Postgres%20prod", TermURLCommand::tunnel("Postgres prod")},
        {"vornterm://tunnel?id=E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
         TermURLCommand::tunnel("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")},
    };
    expectAll(cases);
}

// Whitespace around a value is trimmed, also when percent-encoded. When a key repeats, the first
// occurrence wins even if it has no value, which is why "host&host=second" is refused. A host must
// be non-blank and must not contain a space, '@', ';' or NUL, or begin with '-'. '+' stays literal
// rather than meaning a space. An empty or valueless user counts as no user, and a user beginning
// with '-' is refused. A NUL in any value, even under an unknown key, refuses the whole URL.
// Otherwise unknown keys are ignored. A tunnel needs a non-blank id.
TEST(TermURLCommand, readsQueryValuesStrictly) {
    const URLCase cases[] = {
        {"vornterm://ssh?host=%20example%20", TermURLCommand::ssh("example")},
        {"vornterm://ssh?host=%E2%80%83example%0A", TermURLCommand::ssh("example")},
        {"vornterm://ssh?host=first&host=second", TermURLCommand::ssh("first")},
        {"vornterm://ssh?host&host=second", std::nullopt},
        {"vornterm://ssh?host=", std::nullopt},
        {"vornterm://ssh?host=%20", std::nullopt},
        {"vornterm://ssh?port=22", std::nullopt},
        {"vornterm://ssh?host=a+b", TermURLCommand::ssh("a+b")},
        {"vornterm://ssh?host=a%2Bb", TermURLCommand::ssh("a+b")},
        {"vornterm://ssh?host=a%20b", std::nullopt},
        {"vornterm://ssh?host=-oProxyCommand%3Dx", std::nullopt},
        {"vornterm://ssh?host=me%40example", std::nullopt},
        {"vornterm://ssh?host=a%3Bb", std::nullopt},
        {"vornterm://ssh?host=ex%00ample", std::nullopt},
        {"vornterm://ssh?host=ex%00ample&user=x", std::nullopt},
        {"vornterm://ssh?host=sunucu.%C3%B6rnek", TermURLCommand::ssh("sunucu.\u00F6rnek")},
        {"vornterm://ssh?host=h&user=", TermURLCommand::ssh("h")},
        {"vornterm://ssh?host=h&user", TermURLCommand::ssh("h")},
        {"vornterm://ssh?host=h&user=a$b", TermURLCommand::ssh("h", "a$b")},
        {"vornterm://ssh?host=h&user=-l", std::nullopt},
        {"vornterm://ssh?host=h&user=a%20b", std::nullopt},
        {"vornterm://ssh?host=h&other=%00", std::nullopt},
        {"vornterm://ssh?host=h&user=x&extra=y", TermURLCommand::ssh("h", "x")},
        {"vornterm://tunnel?id=", std::nullopt},
        {"vornterm://tunnel?id=%0A%20", std::nullopt},
        {"vornterm://tunnel", std::nullopt},
        {"vornterm://tunnel?ID=%20db%20", TermURLCommand::tunnel("db")},
    };
    expectAll(cases);
}

// As the desktop hands links over: raw UTF-8 and spaces stand unencoded in the query.
TEST(TermURLCommand, readsRawUTF8AndSpacesAndRefusesBrokenUTF8) {
    // Raw non-ASCII text and raw spaces are read as they stand and trimmed like encoded ones.
    // Encoded and raw spaces may mix, and brackets and quotes are kept. Bytes that are not valid
    // UTF-8 refuse the URL, whether percent-encoded or raw and whether truncated, a surrogate or
    // in an unrelated key. So does the raw DEL control character.
    const URLCase cases[] = {
        {"vornterm://tunnel?id=Veritabanı Tüneli", TermURLCommand::tunnel("Veritabanı Tüneli")},
        {"vornterm://tunnel?id= İstanbul DB ", TermURLCommand::tunnel("İstanbul DB")},
        {"vornterm://ssh?host=sunucu.örnek&user=çağrı",
         TermURLCommand::ssh("sunucu.örnek", "çağrı")},
        {"vornterm://ssh?host=h&port= 2222 ", TermURLCommand::ssh("h", {}, 2222)},
        {"vornterm://tunnel?id=a%20b c", TermURLCommand::tunnel("a b c")},
        {"vornterm://tunnel?id=[db]", TermURLCommand::tunnel("[db]")},
        {"vornterm://tunnel?id=\"quoted\"", TermURLCommand::tunnel("\"quoted\"")},
        {"vornterm://ssh?host=%FF", std::nullopt},
        {"vornterm://ssh?host=h%C3", std::nullopt},
        {"vornterm://ssh?host=%ED%A0%80", std::nullopt}, // an encoded surrogate
        {"vornterm://tunnel?id=\xC3\x28", std::nullopt},
        {"vornterm://tunnel?id=db&note=%FE", std::nullopt},
        {"vornterm://ssh?host=h\x7Fx", std::nullopt},
    };
    expectAll(cases);
}

TEST(TermURLCommand, acceptsOnlyPortsFrom1To65535) {
    // A port may carry one leading '+', raw or encoded, leading zeros and surrounding spaces. An
    // empty or valueless port means no port. Zero, values above 65535, signs other than a single
    // '+', inner spaces, trailing letters, decimals and hex are refused. Values beyond 64-bit
    // range are refused rather than wrapped; 9223372036854775808 is one past the largest int64.
    const URLCase cases[] = {
        {"vornterm://ssh?host=h&port=1", TermURLCommand::ssh("h", {}, 1)},
        {"vornterm://ssh?host=h&port=65535", TermURLCommand::ssh("h", {}, 65535)},
        {"vornterm://ssh?host=h&port=%2B22", TermURLCommand::ssh("h", {}, 22)},
        {"vornterm://ssh?host=h&port=+22", TermURLCommand::ssh("h", {}, 22)},
        {"vornterm://ssh?host=h&port=0022", TermURLCommand::ssh("h", {}, 22)},
        {"vornterm://ssh?host=h&port=%2022%20", TermURLCommand::ssh("h", {}, 22)},
        {"vornterm://ssh?host=h&port=", TermURLCommand::ssh("h")},
        {"vornterm://ssh?host=h&port", TermURLCommand::ssh("h")},
        {"vornterm://ssh?host=h&port=0", std::nullopt},
        {"vornterm://ssh?host=h&port=65536", std::nullopt},
        {"vornterm://ssh?host=h&port=-22", std::nullopt},
        {"vornterm://ssh?host=h&port=22x", std::nullopt},
        {"vornterm://ssh?host=h&port=2%202", std::nullopt},
        {"vornterm://ssh?host=h&port=+", std::nullopt},
        {"vornterm://ssh?host=h&port=+-22", std::nullopt},
        {"vornterm://ssh?host=h&port=22.0", std::nullopt},
        {"vornterm://ssh?host=h&port=0x16", std::nullopt},
        {"vornterm://ssh?host=h&port=99999999999999999999", std::nullopt},
        {"vornterm://ssh?host=h&port=9223372036854775808", std::nullopt},
        {"vornterm://ssh?host=h&port=-9223372036854775808", std::nullopt},
    };
    expectAll(cases);
}

TEST(TermURLCommand, rejectsOtherSchemesActionsAndMalformedURLs) {
    // Only the four actions are accepted, so "quit" and "ssh.evil" are refused. The slash-less
    // form with a path after the action is refused, as are other or missing schemes, an empty
    // string, a raw space in a host, and a bad percent escape.
    const URLCase cases[] = {
        {"vornterm://quit", std::nullopt},
        {"vornterm://ssh.evil?host=h", std::nullopt},
        {"vornterm:ssh/anything?host=h", std::nullopt},
        {"https://ssh?host=example", std::nullopt},
        {"vornterms://ssh?host=example", std::nullopt},
        {"ssh?host=example", std::nullopt},
        {"//ssh?host=example", std::nullopt},
        {"", std::nullopt},
        {"vornterm://ssh?host=a b", std::nullopt},
        {"vornterm://ssh?host=%zz", std::nullopt},
    };
    expectAll(cases);
    // The explicit length 23 keeps the embedded NUL in the input; built from a plain C string, the
    // text would end at the NUL.
    EXPECT_EQ(TermURLCommand::parse(std::string_view("vornterm://ssh?host=a\0b", 23)),
              std::nullopt);
}

} // namespace
