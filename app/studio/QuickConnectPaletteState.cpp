// Filtering, destination parsing and actions of the quick-connect palette.
#include "app/studio/QuickConnectPaletteState.h"

#include "app/studio/TermFormText.h"
#include "app/studio/TermStudioViewModel.h"
#include "core/ssh/SSHCommandBuilder.h"
#include "core/ssh/SSHText.h"

#include <algorithm>

namespace vornterm {

namespace {

// Walks the records in order and stops once limit matches are collected, so a limit of 0 gives an
// empty result. The returned pointers point into records and are valid only while that vector is
// unchanged.
template <class Record, class Matches>
std::vector<const Record*> filtered(const std::vector<Record>& records, std::size_t limit,
                                    Matches matches) {
    std::vector<const Record*> result;
    for (const Record& record : records) {
        if (result.size() >= limit) {
            break;
        }
        if (matches(record)) {
            result.push_back(&record);
        }
    }
    return result;
}

} // namespace

// Trims and lowercases the query once, so each match check compares against the same needle.
std::string QuickConnectPaletteState::needle() const {
    return detail::lowercased(detail::trimmed(query));
}

std::vector<const SSHHostProfile*>
QuickConnectPaletteState::matchingHosts(const std::vector<SSHHostProfile>& hosts,
                                        std::size_t limit) const {
    const std::string q = needle();
    // A host matches when the needle appears in its name, hostname, username or any one of its
    // tags.
    return filtered(hosts, limit, [&](const SSHHostProfile& host) {
        using detail::containsLowered;
        return containsLowered(host.name, q) || containsLowered(host.hostname, q) ||
               containsLowered(host.username, q) ||
               std::any_of(host.tags.begin(), host.tags.end(),
                           [&](const std::string& tag) { return containsLowered(tag, q); });
    });
}

std::vector<const SSHTunnelRule*>
QuickConnectPaletteState::matchingTunnels(const std::vector<SSHTunnelRule>& tunnels,
                                          std::size_t limit) const {
    const std::string q = needle();
    return filtered(tunnels, limit, [&](const SSHTunnelRule& rule) {
        // The explicit empty check makes an empty query list tunnels up to the limit, whatever
        // containsLowered does with an empty needle.
        return q.empty() || detail::containsLowered(rule.name, q) ||
               detail::containsLowered(rule.displaySpec(), q);
    });
}

std::vector<const CommandSnippet*>
QuickConnectPaletteState::matchingSnippets(const std::vector<CommandSnippet>& snippets,
                                           std::size_t limit) const {
    const std::string q = needle();
    // Snippets match on their title or on their template text.
    return filtered(snippets, limit, [&](const CommandSnippet& snippet) {
        return detail::containsLowered(snippet.title, q) ||
               detail::containsLowered(snippet.templateText, q);
    });
}

std::optional<TermAdHocDestination>
QuickConnectPaletteState::parseAdHocDestination(std::string_view text) {
    std::string rest = detail::trimmed(text);
    // Empty text and text with any space are never destinations.
    if (rest.empty() || rest.find(' ') != std::string::npos) {
        return std::nullopt;
    }
    if (detail::lowercased(rest.substr(0, 6)) == "ssh://") {
        rest.erase(0, 6);
    }
    TermAdHocDestination destination;
    // Everything before the first '@' is the user, and it must pass isSafeUserToken.
    if (const auto at = rest.find('@'); at != std::string::npos) {
        std::string user = rest.substr(0, at);
        if (!SSHCommandBuilder::isSafeUserToken(user)) {
            return std::nullopt;
        }
        destination.user = std::move(user);
        rest.erase(0, at + 1);
    }
    destination.host = rest;
    // The port is taken after the last ':' and only if it lies between 1 and 65535. Otherwise the
    // colon stays in the host, which is then left to isSafeHostToken.
    if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
        const auto port = detail::parseDecimalInteger(std::string_view(rest).substr(colon + 1));
        if (port && *port >= 1 && *port <= 65535) {
            destination.port = *port;
            destination.host = rest.substr(0, colon);
        }
    }
    if (!SSHCommandBuilder::isSafeHostToken(destination.host)) {
        return std::nullopt;
    }
    // A bare word is rejected so that plain search text does not look like a host. For example,
    // "build" gives nullopt, while "build:2222" and "me@build" are accepted.
    if (destination.host.find('.') == std::string::npos && !destination.user && !destination.port) {
        return std::nullopt;
    }
    if (destination.user) {
        destination.display = *destination.user + "@";
    }
    destination.display += destination.host;
    if (destination.port) {
        destination.display += ":" + std::to_string(*destination.port);
    }
    return destination;
}

// Row order is: direct connect when a destination parses, then New Local Shell (always present),
// then hosts, tunnels and snippets. Each row keeps an index into its matching pointer vector in
// the listing.
QuickConnectPaletteState::Listing
QuickConnectPaletteState::listing(const TermStudioViewModel& model) const {
    Listing result;
    result.destination = parsedAdHocDestination();
    result.hosts = matchingHosts(model.hosts(), kHostDisplayLimit);
    result.tunnels = matchingTunnels(model.tunnels(), kTunnelDisplayLimit);
    result.snippets = matchingSnippets(model.snippets(), kSnippetDisplayLimit);
    using Kind = Row::Kind;
    if (result.destination) {
        result.rows.push_back({Kind::directConnect});
    }
    result.rows.push_back({Kind::newLocalShell});
    for (std::size_t i = 0; i < result.hosts.size(); ++i) {
        result.rows.push_back({Kind::host, i});
    }
    for (std::size_t i = 0; i < result.tunnels.size(); ++i) {
        result.rows.push_back({Kind::tunnel, i});
    }
    for (std::size_t i = 0; i < result.snippets.size(); ++i) {
        result.rows.push_back({Kind::snippet, i});
    }
    return result;
}

void QuickConnectPaletteState::submitPrimaryMatch(TermStudioViewModel& model) const {
    const auto hosts = matchingHosts(model.hosts(), 1);
    // A host match counts only when the query is not blank. The ad-hoc destination comes next, and
    // a new local shell is the fallback.
    if (!hosts.empty() && !detail::trimmed(query).empty()) {
        // The host is copied before the palette closes, because closing it may change what the
        // pointer refers to.
        const SSHHostProfile host = *hosts.front();
        model.setQuickConnectPresented(false);
        model.connectHost(host, std::nullopt);
        return;
    }
    if (const auto destination = parsedAdHocDestination()) {
        model.setQuickConnectPresented(false);
        model.connectQuickSSH(destination->host, destination->user, destination->port);
        return;
    }
    model.setQuickConnectPresented(false);
    model.openLocalShellTab();
}

void QuickConnectPaletteState::activate(const Listing& listing, std::size_t rowIndex,
                                        TermStudioViewModel& model) {
    // An index past the last row only closes the palette.
    if (rowIndex >= listing.rows.size()) {
        model.setQuickConnectPresented(false);
        return;
    }
    const Row row = listing.rows[rowIndex];
    // Copy the record first: closing the palette may recompute the listing being read.
    switch (row.kind) {
    case Row::Kind::directConnect: {
        // A directConnect row exists only when listing() found a destination, so dereferencing it
        // here is backed by that.
        const TermAdHocDestination destination = *listing.destination;
        model.setQuickConnectPresented(false);
        model.connectQuickSSH(destination.host, destination.user, destination.port);
        break;
    }
    case Row::Kind::newLocalShell:
        model.setQuickConnectPresented(false);
        model.openLocalShellTab();
        break;
    case Row::Kind::host: {
        const SSHHostProfile host = *listing.hosts[row.index];
        model.setQuickConnectPresented(false);
        model.connectHost(host, std::nullopt);
        break;
    }
    case Row::Kind::tunnel: {
        // A tunnel row toggles the tunnel rather than opening a connection.
        const SSHTunnelRule rule = *listing.tunnels[row.index];
        model.setQuickConnectPresented(false);
        model.toggleTunnel(rule);
        break;
    }
    case Row::Kind::snippet: {
        const CommandSnippet snippet = *listing.snippets[row.index];
        model.setQuickConnectPresented(false);
        // A snippet row hands the copied snippet to the model once the palette is closed.
        model.triggerSnippet(snippet);
        break;
    }
    }
}

} // namespace vornterm
