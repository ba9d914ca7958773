// Whole-file replacement through a temporary sibling and a rename.
#include "kit/bus/VornAtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vornkit {

bool writeFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary file is a hidden sibling in the same directory, so the rename never crosses
    // filesystems; for example, "/a/b.json" gives "/a/.b.json.XXXXXX", whose X's mkostemp
    // replaces.
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX"));
    // O_CLOEXEC keeps the descriptor out of any child process started while the write is in
    // progress.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::size_t written = 0;
    bool ok = true;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write counts as failure so the loop cannot spin forever.
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // close runs even after a failed write, and its own failure counts, since it can report
    // deferred write errors.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    // Only a hard read error on the input counts; an empty file yields "".
    if (in.bad()) {
        return std::nullopt;
    }
    return contents.str();
}

} // namespace vornkit
