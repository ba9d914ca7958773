// Redaction of credential-like text before it reaches the log file or the system log.
#include "kit/log/VornAppLogger.h"

#include <gtest/gtest.h>

using vornkit::VornAppLogger;

namespace {

// One table row: name is printed through SCOPED_TRACE when the row fails, input goes to
// redactSecrets, and expected is the exact output.
struct RedactionCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Forty characters mixing letters, digits, '.', '-' and '_', so the bearer rule must take the
// whole run as one credential.
const std::string k40 = "abcdefghijABCDEFGHIJ0123456789.-_abcdefg";

TEST(VornLogRedaction, scrubsCredentialsAndLeavesTheRestAlone) {
    const RedactionCase cases[] = {
        {"bearer header keeps everything before the credential", "Authorization: Bearer " + k40,
         "Authorization: Bearer [REDACTED]"},
        {"bearer keeps its case and white space", "auth BEARER \t abcdefgh tail",
         "auth BEARER \t [REDACTED] tail"},
        {"a seven-character bearer credential stays", "Bearer abc1234", "Bearer abc1234"},
        {"password with equals keeps the comma", "password=hunter2, next",
         "password=[REDACTED], next"},
        {"token with colon in any case", "Token: AbC.def", "Token: [REDACTED]"},
        {"api key spellings", "apikey=1 api_key:2 API-KEY = 3;",
         "apikey=[REDACTED] api_key:[REDACTED] API-KEY = [REDACTED];"},
        {"secret value ends at a quote", "secret=abc'rest", "secret=[REDACTED]'rest"},
        {"secret key format", "key sk-abcDEF_12-34 end", "key [REDACTED_KEY] end"},
        {"secret key needs ten characters", "sk-abcdefghi", "sk-abcdefghi"},
        {"secret key must start at a word boundary", "task-abcdefghijkl", "task-abcdefghijkl"},
        {"browser key format", "k=AIzaSyA1234567890abcdef-_ done", "k=[REDACTED_KEY] done"},
        {"browser key needs sixteen characters", "AIza123456789012345", "AIza123456789012345"},
        {"browser key must end at a word boundary", "AIza1234567890abcdefé",
         "AIza1234567890abcdefé"},
        {"quoted value", "password=\"hunter2\"", "password=\"[REDACTED]\""},
        {"JSON member", R"({"token": "abc123", "user": "me"})",
         R"({"token": "[REDACTED]", "user": "me"})"},
        {"plain text untouched", "Connected to host alpha (token count 3)",
         "Connected to host alpha (token count 3)"},
        {"non-ASCII text survives", "Bağlantı kuruldu ✓ password=şifre",
         "Bağlantı kuruldu ✓ password=[REDACTED]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row runs independently; SCOPED_TRACE labels a failure with the row's name.
        EXPECT_EQ(VornAppLogger::redactSecrets(c.input), c.expected);
    }
}

TEST(VornLogRedaction, rulesApplyInOrderToEachOthersOutput) {
    // The bearer rule runs first; the pair rule then takes the word after "token: " as well.
    EXPECT_EQ(VornAppLogger::redactSecrets("token: Bearer abcdefghijkl"),
              "token: [REDACTED] [REDACTED]");
    // A secret key inside a pair is replaced by the key rule before the pair rule runs.
    EXPECT_EQ(VornAppLogger::redactSecrets("api_key=sk-0123456789abcdef"), "api_key=[REDACTED]");
    // With no key word in front, both key formats get their own [REDACTED_KEY] marker, and the
    // pair rule never touches them.
    EXPECT_EQ(VornAppLogger::redactSecrets("use sk-0123456789abcdef and AIza0123456789abcdefXYZ"),
              "use [REDACTED_KEY] and [REDACTED_KEY]");
}

} // namespace
