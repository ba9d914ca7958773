// Derived texts, hashing and the strict JSON form of SSHHostProfile.
#include "core/ssh/SSHHostProfile.h"

#include "core/ssh/SSHHashing.h"
#include "core/ssh/SSHText.h"
#include "core/ssh/TermDecodingError.h"
#include "core/ssh/TermJSONReader.h"

#include <utility>

namespace vornterm {

// Takes every member except logInWithStoredSecret, which keeps its default of true; callers such
// as fromJSON set it afterwards.
SSHHostProfile::SSHHostProfile(TermUUID id_, std::string name_, std::string hostname_,
                               std::int64_t port_, std::string username_,
                               std::string identityFilePath_, std::string proxyJump_,
                               std::string groupName_, std::vector<std::string> tags_,
                               bool forwardAgent_, std::int64_t keepAliveIntervalSec_,
                               SSHHostColorTag colorTag_, std::string notes_,
                               bool useKeychainSecret_)
    : id(id_)
    , name(std::move(name_))
    , hostname(std::move(hostname_))
    , port(port_)
    , username(std::move(username_))
    , identityFilePath(std::move(identityFilePath_))
    , proxyJump(std::move(proxyJump_))
    , groupName(std::move(groupName_))
    , tags(std::move(tags_))
    , forwardAgent(forwardAgent_)
    , keepAliveIntervalSec(keepAliveIntervalSec_)
    , colorTag(colorTag_)
    , notes(std::move(notes_))
    , useKeychainSecret(useKeychainSecret_) {}

// Example: username " root ", hostname "db", port 2222 gives "root@db:2222"; an empty user and
// port 22 give just "db". Trimming removes Unicode white space too, and unlike sftpURLString an
// IPv6 host is not put in brackets.
std::string SSHHostProfile::displayDestination() const {
    const std::string user = detail::trimmed(username);
    std::string text = user.empty() ? std::string() : user + "@";
    text += detail::trimmed(hostname);
    if (port != 22) {
        text += ":" + std::to_string(port);
    }
    return text;
}

std::string SSHHostProfile::sftpURLString() const {
    return detail::sftpURL(detail::trimmed(username), detail::trimmed(hostname), port);
}

nlohmann::json SSHHostProfile::toJSON() const {
    // Strings are stored untrimmed as held, and the colour by rawValue so that fromJSON's lookup
    // by raw value reads it back.
    nlohmann::json json{
        {"id", id.uuidString()},
        {"name", name},
        {"hostname", hostname},
        {"port", port},
        {"username", username},
        {"identityFilePath", identityFilePath},
        {"proxyJump", proxyJump},
        {"groupName", groupName},
        {"tags", tags},
        {"forwardAgent", forwardAgent},
        {"keepAliveIntervalSec", keepAliveIntervalSec},
        {"colorTag", std::string(rawValue(colorTag))},
        {"notes", notes},
        {"useKeychainSecret", useKeychainSecret},
    };
    // Writing the key only when it is false means a profile with the default has exactly the
    // fourteen keys, and fromJSON turns a missing key back into true.
    if (!logInWithStoredSecret) {
        json["logInWithStoredSecret"] = false;
    }
    return json;
}

SSHHostProfile SSHHostProfile::fromJSON(const nlohmann::json& json) {
    // Read in field order so that the first missing or mistyped key is the one reported.
    const TermJSONReader reader(json);
    auto id = reader.uuid("id");
    auto name = reader.string("name");
    auto hostname = reader.string("hostname");
    const auto port = reader.int64("port");
    auto username = reader.string("username");
    auto identityFilePath = reader.string("identityFilePath");
    auto proxyJump = reader.string("proxyJump");
    auto groupName = reader.string("groupName");
    auto tags = reader.stringList("tags");
    const bool forwardAgent = reader.boolean("forwardAgent");
    const auto keepAliveIntervalSec = reader.int64("keepAliveIntervalSec");
    // The tag is read as a string first, so a wrong JSON type is reported by the reader, while an
    // unknown name is reported below with the text that was found.
    const std::string colorText = reader.string("colorTag");
    const auto colorTag = sshHostColorTagFromRawValue(colorText);
    if (!colorTag) {
        throw TermDecodingError::invalidValue("colorTag", colorText);
    }
    auto notes = reader.string("notes");
    const bool useKeychainSecret = reader.boolean("useKeychainSecret");
    // Built only after every required key has been read, so a failure above throws before any
    // profile exists.
    SSHHostProfile profile(id, std::move(name), std::move(hostname), port, std::move(username),
                           std::move(identityFilePath), std::move(proxyJump), std::move(groupName),
                           std::move(tags), forwardAgent, keepAliveIntervalSec, *colorTag,
                           std::move(notes), useKeychainSecret);
    // The key may be absent, but when present it must still be a boolean, or the reader throws.
    if (json.contains("logInWithStoredSecret")) {
        profile.logInWithStoredSecret = reader.boolean("logInWithStoredSecret");
    }
    return profile;
}

} // namespace vornterm

// Mixes in every member in declaration order, including logInWithStoredSecret, so profiles that
// the defaulted == finds equal get equal hashes.
std::size_t
std::hash<vornterm::SSHHostProfile>::operator()(const vornterm::SSHHostProfile& p) const noexcept {
    using vornterm::detail::hashCombine;
    std::size_t seed = 0;
    hashCombine(seed, p.id);
    hashCombine(seed, p.name);
    hashCombine(seed, p.hostname);
    hashCombine(seed, p.port);
    hashCombine(seed, p.username);
    hashCombine(seed, p.identityFilePath);
    hashCombine(seed, p.proxyJump);
    hashCombine(seed, p.groupName);
    // The count goes in before the entries, so the length of the list is part of the hash, not
    // only its contents.
    hashCombine(seed, p.tags.size());
    for (const auto& tag : p.tags) {
        hashCombine(seed, tag);
    }
    hashCombine(seed, p.forwardAgent);
    hashCombine(seed, p.keepAliveIntervalSec);
    hashCombine(seed, p.colorTag);
    hashCombine(seed, p.notes);
    hashCombine(seed, p.useKeychainSecret);
    hashCombine(seed, p.logInWithStoredSecret);
    return seed;
}
