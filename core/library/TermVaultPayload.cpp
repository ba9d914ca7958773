// The vault document's default value and its strict JSON form.
#include "core/library/TermVaultPayload.h"

#include "core/ssh/TermDecodingError.h"
#include "core/ssh/TermJSONReader.h"

#include <string_view>

namespace vornterm {

namespace {

// Requires an array under the key and decodes each element in order with the record's own strict
// fromJSON; the first failing element stops the whole list.
template <class Record>
std::vector<Record> decodeList(const TermJSONReader& reader, std::string_view key) {
    const auto& array = reader.value(key);
    if (!array.is_array()) {
        throw TermDecodingError::wrongType(std::string(key), "array");
    }
    std::vector<Record> records;
    records.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        try {
            records.push_back(Record::fromJSON(array[i]));
        } catch (const TermDecodingError& error) {
            // The error is rethrown prefixed with the key and zero-based index, so a failure in
            // the third host carries "hosts[2]".
            throw error.nestedIn(std::string(key) + "[" + std::to_string(i) + "]");
        }
    }
    return records;
}

template <class Record>
nlohmann::json encodeList(const std::vector<Record>& records) {
    auto array = nlohmann::json::array();
    for (const auto& record : records) {
        array.push_back(record.toJSON());
    }
    return array;
}

} // namespace

TermVaultPayload TermVaultPayload::defaultPayload() {
    TermVaultPayload payload;
    payload.snippets = CommandSnippet::starterSnippets();
    return payload;
}

nlohmann::json TermVaultPayload::toJSON() const {
    // Settings use their own toJSON, so a non-finite font size makes the whole document fail to
    // encode with std::domain_error.
    return {
        {"schemaVersion", schemaVersion}, {"hosts", encodeList(hosts)},
        {"tunnels", encodeList(tunnels)}, {"snippets", encodeList(snippets)},
        {"settings", settings.toJSON()},
    };
}

TermVaultPayload TermVaultPayload::fromJSON(const nlohmann::json& json) {
    const TermJSONReader reader(json);
    TermVaultPayload payload;
    // Keys are read in this order, so with several bad keys the error names the first one met:
    // schemaVersion, hosts, tunnels, snippets, then settings.
    payload.schemaVersion = reader.int64("schemaVersion");
    payload.hosts = decodeList<SSHHostProfile>(reader, "hosts");
    payload.tunnels = decodeList<SSHTunnelRule>(reader, "tunnels");
    payload.snippets = decodeList<CommandSnippet>(reader, "snippets");
    try {
        payload.settings = TermSettings::fromJSON(reader.value("settings"));
    } catch (const TermDecodingError& error) {
        // Settings is one object rather than a list, so its errors are prefixed with "settings"
        // alone, with no index.
        throw error.nestedIn("settings");
    }
    return payload;
}

} // namespace vornterm
