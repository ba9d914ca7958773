// Test helper: runs the real ssh client's "-G" mode (resolve, never connect) on an argument vector.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vornterm::testing {

struct SSHResolvedConfig {
    int exitStatus = -1;
    std::string output; // standard output: one "key value" line per option
    std::string errors; // standard error
    std::multimap<std::string, std::string> values; // "hostname" → "web1", in output order

    // The first value of a key, or "" when ssh printed none.
    std::string first(const std::string& key) const;
    std::vector<std::string> all(const std::string& key) const;
};

// A throwaway home directory, removed with everything in it on destruction.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(const std::string& parent = "/tmp");
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return m_path; }
    // Creates a file (and its parent folders) at path()/relativePath with the given contents.
    std::string writeFile(const std::string& relativePath, const std::string& contents = {}) const;

private:
    std::string m_path;
};

// /usr/bin/ssh -G <leading...> <arguments...>, spawned with an argument vector (no shell) and an
// environment that holds only HOME=home, PATH and LC_ALL=C, so no real ~/.ssh is ever read.
SSHResolvedConfig resolveWithSSH(const std::vector<std::string>& leading,
                                 const std::vector<std::string>& arguments,
                                 const std::string& home);

bool sshClientAvailable();

} // namespace vornterm::testing
