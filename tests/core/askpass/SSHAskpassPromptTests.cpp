// Which ssh prompts a stored secret may answer, and summaries of prompts of any shape.
#include "core/askpass/SSHAskpassPrompt.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using vornterm::SSHAskpassPromptKind;
namespace Prompt = vornterm::SSHAskpassPrompt;

struct PromptCase {
    const char* name;
    std::string prompt;
    SSHAskpassPromptKind kind;
};

// The table fixes which prompts count as a password or key passphrase. By the checks after the
// loop, only those two kinds are answerable, so every other row must stay out of them. That
// includes a password line under extra server text, a password prompt with no user@, change and
// retype prompts, codes, PINs and host-key questions.
TEST(SSHAskpassPrompt, classifiesWhatOpenSSHAsks) {
    const PromptCase cases[] = {
        {"password method", "root@127.0.0.1's password: ", SSHAskpassPromptKind::password},
        {"host named new", "deploy@newhost's password: ", SSHAskpassPromptKind::password},
        {"keyboard-interactive", "(alice@db1) Password: ", SSHAskpassPromptKind::password},
        {"bare password", "Password:", SSHAskpassPromptKind::password},
        {"key passphrase", "Enter passphrase for key '/home/a/.ssh/id_ed25519': ",
         SSHAskpassPromptKind::keyPassphrase},
        {"unknown host key",
         "The authenticity of host '[127.0.0.1]:2222 ([127.0.0.1]:2222)' can't be established.\n"
         "ED25519 key fingerprint is SHA256:abc.\n"
         "Are you sure you want to continue connecting (yes/no/[fingerprint])? ",
         SSHAskpassPromptKind::confirmation},
        {"plain yes/no", "Accept (yes/no)? ", SSHAskpassPromptKind::confirmation},
        {"security key touch", "Confirm user presence for key ED25519-SK SHA256:x",
         SSHAskpassPromptKind::other},
        {"one-time code", "(alice@db1) Verification code: ", SSHAskpassPromptKind::other},
        {"PIN", "Enter PIN for ED25519-SK key /k: ", SSHAskpassPromptKind::other},
        {"password change", "New password: ", SSHAskpassPromptKind::other},
        {"password retype", "Retype new password: ", SSHAskpassPromptKind::other},
        {"current password", "(current) UNIX password: ", SSHAskpassPromptKind::other},
        {"server text above a password line",
         "Welcome, type it below\nroot@127.0.0.1's password: ", SSHAskpassPromptKind::other},
        {"password without a user", "host's password: ", SSHAskpassPromptKind::other},
        {"empty", "", SSHAskpassPromptKind::other},
        {"invalid UTF-8", std::string("\xff\xfe's password:\x80", 15), SSHAskpassPromptKind::other},
    };
    // SCOPED_TRACE tags any failure inside the loop with the case name, so a failing row can be
    // found in the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Prompt::classify(c.prompt), c.kind);
    }
    EXPECT_TRUE(Prompt::isAnswerable(SSHAskpassPromptKind::password));
    EXPECT_TRUE(Prompt::isAnswerable(SSHAskpassPromptKind::keyPassphrase));
    EXPECT_FALSE(Prompt::isAnswerable(SSHAskpassPromptKind::confirmation));
    EXPECT_FALSE(Prompt::isAnswerable(SSHAskpassPromptKind::other));
}

// The expectations show how summary works: lines are joined with " … ", trailing white space is
// dropped, and control bytes such as ESC, BEL, CR and LF are removed while the printable text
// after them stays. An empty prompt gives an empty summary.
TEST(SSHAskpassPrompt, summaryIsOnePrintableBoundedLine) {
    EXPECT_EQ(Prompt::summary("The authenticity of host 'h' can't be established.\n"
                              "ED25519 key fingerprint is SHA256:abc.\n"
                              "Are you sure (yes/no/[fingerprint])? "),
              "The authenticity of host 'h' can't be established. … Are you sure "
              "(yes/no/[fingerprint])?");
    EXPECT_EQ(Prompt::summary("Verification code: "), "Verification code:");
    EXPECT_EQ(Prompt::summary("\x1b]0;title\x07"
                              "code\r\n"),
              "]0;titlecode");
    EXPECT_EQ(Prompt::summary(""), "");

    // Cut at the limit, never inside a UTF-8 sequence.
    std::string longPrompt;
    for (int i = 0; i < 1000; ++i) {
        longPrompt += "ş";
    }
    // Each "ş" is two bytes, so the prompt is 2000 bytes. With a limit of 101, a 101st byte would
    // split a character, so only the first 100 bytes (50 characters) can be kept whole before the
    // ellipsis is added.
    const std::string cut = Prompt::summary(longPrompt, 101);
    EXPECT_LE(cut.size(), 101u + std::string("…").size());
    EXPECT_EQ(cut.substr(cut.size() - std::string("…").size()), "…");
    EXPECT_EQ(cut.substr(0, 100), longPrompt.substr(0, 100));

    // i * 37 cast to char cycles through every byte value, control bytes and invalid UTF-8
    // included. The result must still fit 200 bytes plus the ellipsis, which is the default limit
    // this check relies on.
    std::string noise;
    for (int i = 0; i < 200000; ++i) {
        noise.push_back(static_cast<char>(i * 37));
    }
    EXPECT_LE(Prompt::summary(noise).size(), 200u + std::string("…").size());
}

} // namespace
