// Fuzzes ssh_config import and export: any bytes import without failing, every imported host is
// safe to connect to, and export then import settles after one round (what is exported once
// imports back to hosts that export to the same text).
#include "core/ssh/SSHCommandBuilder.h"
#include "core/ssh/SSHConfigParser.h"
#include "core/ssh/SSHText.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <string>
#include <string_view>

using vornterm::SSHCommandBuilder;
using vornterm::SSHConfigParser;
using vornterm::SSHHostProfile;
using vornterm::fuzz::require;

namespace {

// Everything but the identifier, which every import makes fresh.
bool sameFields(const SSHHostProfile& a, const SSHHostProfile& b) {
    auto copy = b;
    copy.id = a.id;
    return a == copy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto imported = SSHConfigParser::parse(text);
    for (const auto& profile : imported) {
        require(SSHCommandBuilder::isSafeHostToken(profile.hostname),
                "unsafe host name imported: " + profile.hostname);
        require(profile.port >= 1 && profile.port <= 65535, "port out of range");
        require(vornterm::detail::isValidUTF8(profile.name) &&
                    vornterm::detail::isValidUTF8(profile.hostname) &&
                    vornterm::detail::isValidUTF8(profile.username),
                "imported text is not UTF-8");
    }
    const std::string exported = SSHConfigParser::exportConfig(imported);
    const auto first = SSHConfigParser::parse(exported);
    require(first.size() <= imported.size(), "export made hosts up");
    const std::string again = SSHConfigParser::exportConfig(first);
    const auto second = SSHConfigParser::parse(again);
    require(again == SSHConfigParser::exportConfig(second), "export is not stable");
    require(second.size() == first.size(), "a re-import lost hosts");
    for (std::size_t i = 0; i < first.size(); ++i) {
        require(sameFields(first[i], second[i]),
                "export then import changed host '" + first[i].name + "'");
    }
    return 0;
}
