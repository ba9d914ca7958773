// The snippet record, its strict JSON form and the starter snippets of a new library.
#include "core/library/CommandSnippet.h"

#include "core/ssh/SSHHashing.h"
#include "core/ssh/TermJSONReader.h"

namespace vornterm {

CommandSnippet::CommandSnippet(TermUUID id_, std::string title_, std::string group_,
                               std::string templateText_, std::string description_,
                               bool autoExecute_)
    : id(id_)
    , title(std::move(title_))
    , group(std::move(group_))
    , templateText(std::move(templateText_))
    , description(std::move(description_))
    , autoExecute(autoExecute_) {}

// Each call generates new identifiers, so two calls give lists that differ under operator==, which
// compares id.
std::vector<CommandSnippet> CommandSnippet::starterSnippets() {
    // The {{.Names}}-style parts are the container tool's own placeholders, and each "\t" is a
    // backslash and a letter t for it to expand: the template is 62 characters long.
    const char* const dockerTemplate =
        R"(docker ps --format "table {{.Names}}\t{{.Status}}\t{{.Ports}}")";
    // Only the restart snippet has autoExecute false, so its text is sent without a carriage
    // return and waits in the line.
    return {
        {TermUUID::generate(), "System Uptime & Load", "Diagnostics", "uptime && df -h /",
         "Quick host load average and root disk capacity", true},
        {TermUUID::generate(), "Docker Containers", "Containers", dockerTemplate,
         "List running containers in compact format", true},
        {TermUUID::generate(), "Tail Service Logs", "Operations",
         "journalctl -u {{service}} -n {{lines}} -f",
         "Follow systemd unit logs with custom service and line count", true},
        {TermUUID::generate(), "Listening TCP Ports", "Networking",
         "lsof -nP -iTCP -sTCP:LISTEN || ss -tulpn",
         "Inspect listening sockets across macOS or Linux", true},
        {TermUUID::generate(), "Git Quick Status", "Development",
         "git status -sb && git log -n {{count}} --oneline",
         "Check working tree status and recent commits", true},
        {TermUUID::generate(), "Restart Service Safely", "Operations",
         "sudo systemctl restart {{service}} && sudo systemctl status {{service}} --no-pager",
         "Restart and inspect a systemd service", false},
    };
}

// An initializer list of key/value pairs builds a JSON object. templateText is stored under
// "template", which fromJSON reads back.
nlohmann::json CommandSnippet::toJSON() const {
    return {
        {"id", id.uuidString()},
        {"title", title},
        {"group", group},
        {"template", templateText},
        {"description", description},
        {"autoExecute", autoExecute},
    };
}

CommandSnippet CommandSnippet::fromJSON(const nlohmann::json& json) {
    // The reader throws on a missing or mistyped key, so no snippet is built from partial data.
    // Argument evaluation order is unspecified in C++, so with several bad keys, which one is
    // named is not fixed.
    const TermJSONReader reader(json);
    return CommandSnippet(reader.uuid("id"), reader.string("title"), reader.string("group"),
                          reader.string("template"), reader.string("description"),
                          reader.boolean("autoExecute"));
}

} // namespace vornterm

std::size_t std::hash<vornterm::CommandSnippet>::operator()(
    const vornterm::CommandSnippet& snippet) const noexcept {
    // All six fields are mixed in, the same ones the defaulted operator== compares, so equal
    // snippets always hash equal.
    std::size_t seed = 0;
    vornterm::detail::hashCombine(seed, snippet.id);
    vornterm::detail::hashCombine(seed, snippet.title);
    vornterm::detail::hashCombine(seed, snippet.group);
    vornterm::detail::hashCombine(seed, snippet.templateText);
    vornterm::detail::hashCombine(seed, snippet.description);
    vornterm::detail::hashCombine(seed, snippet.autoExecute);
    return seed;
}
