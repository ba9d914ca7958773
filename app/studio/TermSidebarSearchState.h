// The sidebar's own state — its filter texts — and the filtered host and snippet lists, group
// choices and tunnel host names it shows. Plain C++, beside the studio model.
#pragma once

#include "app/studio/TermObservers.h"
#include "core/library/CommandSnippet.h"
#include "core/ssh/SSHHostProfile.h"
#include "core/ssh/SSHTunnelRule.h"
#include "kit/text/VornLanguage.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vornterm {

class TermSidebarSearchState {
public:
    enum class Field { hostQuery, snippetQuery, selectedSnippetGroup };

    // The group choice that lists every group; compared as this literal in every language.
    static constexpr std::string_view kAllGroups = "All";

    const std::string& hostQuery() const { return m_hostQuery; }
    const std::string& snippetQuery() const { return m_snippetQuery; }
    const std::string& selectedSnippetGroup() const { return m_selectedSnippetGroup; }

    // Each setter notifies only when the text really changes.
    void setHostQuery(std::string query);
    void setSnippetQuery(std::string query);
    void setSelectedSnippetGroup(std::string group);

    TermObserverID addObserver(TermObservers<Field>::Observer observer) {
        return m_observers.add(std::move(observer));
    }
    void removeObserver(TermObserverID id) { m_observers.remove(id); }

private:
    std::string m_hostQuery;
    std::string m_snippetQuery;
    std::string m_selectedSnippetGroup{kAllGroups};
    TermObservers<Field> m_observers;
};

// The query as filters compare it: trimmed of white space and line breaks, then lower-cased.
std::string normalizedSidebarQuery(std::string_view query);

// Whether the normalised query is found in the host's lower-cased name, hostname, username,
// group name or any tag. An empty query matches every host.
bool hostMatchesQuery(const SSHHostProfile& host, std::string_view normalizedQuery);

// Indices into `hosts` of the hosts the raw query lists, in library order.
std::vector<std::size_t> filteredHostIndices(const std::vector<SSHHostProfile>& hosts,
                                             std::string_view query);

// Whether the snippet belongs to the group choice ("All" or an exact group) and the normalised
// query is found in its lower-cased title, template or description.
bool snippetMatches(const CommandSnippet& snippet, std::string_view group,
                    std::string_view normalizedQuery);

// Indices into `snippets` of the snippets the group choice and raw query list, in library order.
std::vector<std::size_t> filteredSnippetIndices(const std::vector<CommandSnippet>& snippets,
                                                std::string_view group, std::string_view query);

// "All", then the distinct groups of all snippets in ascending text order.
std::vector<std::string> snippetGroupChoices(const std::vector<CommandSnippet>& snippets);

// The name of the first saved host whose id is the rule's host, else "Missing Host" in the
// language.
std::string tunnelHostName(const SSHTunnelRule& rule, const std::vector<SSHHostProfile>& hosts,
                           vornkit::VornLanguage language);

// Keeps the lower-cased searchable text of every host, so each keystroke in the host filter only
// compares: the hosts are lower-cased once per library change, not once per key.
class TermHostFilterIndex {
public:
    // Re-reads the hosts when they differ from the ones indexed.
    void update(const std::vector<SSHHostProfile>& hosts);
    std::vector<std::size_t> filter(std::string_view query) const;

private:
    std::vector<SSHHostProfile> m_hosts;
    // Per host: name, hostname, username, group, then each tag, all lower-cased.
    std::vector<std::vector<std::string>> m_fields;
};

} // namespace vornterm
