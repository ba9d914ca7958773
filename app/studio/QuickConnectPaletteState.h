// What the quick-connect palette shows for its query, and what its rows and Return do.
#pragma once

#include "core/library/CommandSnippet.h"
#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/SSHTunnelRule.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornterm {

class TermStudioViewModel;

// A typed SSH destination such as "deploy@10.0.0.7:2222".
struct TermAdHocDestination {
    std::optional<std::string> user;
    std::string host;
    std::optional<std::int64_t> port;
    std::string display;

    friend bool operator==(const TermAdHocDestination&, const TermAdHocDestination&) = default;
};

class QuickConnectPaletteState {
public:
    static constexpr std::size_t kHostDisplayLimit = 8;
    static constexpr std::size_t kTunnelDisplayLimit = 5;
    static constexpr std::size_t kSnippetDisplayLimit = 5;
    static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

    // One actionable row of the palette, top to bottom.
    struct Row {
        enum class Kind { directConnect, newLocalShell, host, tunnel, snippet };
        Kind kind;
        std::size_t index = 0; // into the shown hosts, tunnels or snippets
        friend bool operator==(const Row&, const Row&) = default;
    };

    // Everything one redraw needs, computed once per query or library change. The pointers
    // refer into the model's lists and are valid until those change.
    struct Listing {
        std::optional<TermAdHocDestination> destination;
        std::vector<const SSHHostProfile*> hosts;
        std::vector<const SSHTunnelRule*> tunnels;
        std::vector<const CommandSnippet*> snippets;
        std::vector<Row> rows;
    };

    std::string query;

    // The matching records in library order, the first `limit` of them.
    std::vector<const SSHHostProfile*> matchingHosts(const std::vector<SSHHostProfile>& hosts,
                                                     std::size_t limit = kNoLimit) const;
    std::vector<const SSHTunnelRule*> matchingTunnels(const std::vector<SSHTunnelRule>& tunnels,
                                                      std::size_t limit = kNoLimit) const;
    std::vector<const CommandSnippet*> matchingSnippets(const std::vector<CommandSnippet>& snippets,
                                                        std::size_t limit = kNoLimit) const;
    std::optional<TermAdHocDestination> parsedAdHocDestination() const {
        return parseAdHocDestination(query);
    }
    static std::optional<TermAdHocDestination> parseAdHocDestination(std::string_view text);

    // The shown sections within their display limits, and the rows in order.
    Listing listing(const TermStudioViewModel& model) const;

    // Return in the search field: the first matching host, else the typed destination, else a
    // new local shell. Closes the palette first.
    void submitPrimaryMatch(TermStudioViewModel& model) const;
    // A row's action; closes the palette first. Out-of-range rows only close it.
    static void activate(const Listing& listing, std::size_t rowIndex, TermStudioViewModel& model);

private:
    // The query trimmed and lower-cased.
    std::string needle() const;
};

} // namespace vornterm
