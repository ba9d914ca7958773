// What every fuzz target needs: a loud failure for a broken invariant.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vornterm::fuzz {

[[noreturn]] inline void fail(const std::string& why) {
    std::fprintf(stderr, "broken invariant: %s\n", why.c_str());
    std::abort();
}

inline void require(bool condition, const std::string& why) {
    if (!condition) {
        fail(why);
    }
}

} // namespace vornterm::fuzz
