// The sidebar's filters.
#include "app/studio/TermSidebarSearchState.h"

#include "core/ssh/SSHText.h"
#include "kit/text/VornText.h"

#include <algorithm>
#include <set>

namespace vornterm {

namespace {

// A plain, case-sensitive byte search; callers lower-case both sides themselves.
bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

// Lower-cases the whole field on every call, unlike detail::containsLowered. It expects the query
// already normalised by normalizedSidebarQuery.
bool containsLowered(std::string_view field, std::string_view normalizedQuery) {
    return contains(detail::lowercased(field), normalizedQuery);
}

} // namespace

// Comparing before moving means setting the same text again notifies nobody. Observers receive
// only the field and must read the new value through its getter.
void TermSidebarSearchState::setHostQuery(std::string query) {
    if (query != m_hostQuery) {
        m_hostQuery = std::move(query);
        m_observers.notify(Field::hostQuery);
    }
}

void TermSidebarSearchState::setSnippetQuery(std::string query) {
    if (query != m_snippetQuery) {
        m_snippetQuery = std::move(query);
        m_observers.notify(Field::snippetQuery);
    }
}

void TermSidebarSearchState::setSelectedSnippetGroup(std::string group) {
    if (group != m_selectedSnippetGroup) {
        m_selectedSnippetGroup = std::move(group);
        m_observers.notify(Field::selectedSnippetGroup);
    }
}

// Trims first, then lower-cases, so "  Web " becomes "web".
std::string normalizedSidebarQuery(std::string_view query) {
    return detail::lowercased(detail::trimmed(query));
}

bool hostMatchesQuery(const SSHHostProfile& host, std::string_view normalizedQuery) {
    if (normalizedQuery.empty()) {
        return true;
    }
    // Checks name, hostname, username and group in that order and returns at the first hit, so the
    // tags are scanned only when none of these matched.
    for (const std::string* field : {&host.name, &host.hostname, &host.username, &host.groupName}) {
        if (containsLowered(*field, normalizedQuery)) {
            return true;
        }
    }
    return std::any_of(host.tags.begin(), host.tags.end(), [&](const std::string& tag) {
        return containsLowered(tag, normalizedQuery);
    });
}

std::vector<std::size_t> filteredHostIndices(const std::vector<SSHHostProfile>& hosts,
                                             std::string_view query) {
    // Normalises the query once for the whole list rather than once per host.
    const std::string q = normalizedSidebarQuery(query);
    std::vector<std::size_t> indices;
    indices.reserve(hosts.size());
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        if (hostMatchesQuery(hosts[i], q)) {
            indices.push_back(i);
        }
    }
    return indices;
}

bool snippetMatches(const CommandSnippet& snippet, std::string_view group,
                    std::string_view normalizedQuery) {
    // The group test is exact and case-sensitive and comes before the query. Because the "All"
    // choice always passes every snippet, a snippet whose group is literally "All" cannot be
    // listed on its own.
    if (group != TermSidebarSearchState::kAllGroups && snippet.group != group) {
        return false;
    }
    if (normalizedQuery.empty()) {
        return true;
    }
    return containsLowered(snippet.title, normalizedQuery) ||
           containsLowered(snippet.templateText, normalizedQuery) ||
           containsLowered(snippet.description, normalizedQuery);
}

std::vector<std::size_t> filteredSnippetIndices(const std::vector<CommandSnippet>& snippets,
                                                std::string_view group, std::string_view query) {
    const std::string q = normalizedSidebarQuery(query);
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < snippets.size(); ++i) {
        if (snippetMatches(snippets[i], group, q)) {
            indices.push_back(i);
        }
    }
    return indices;
}

std::vector<std::string> snippetGroupChoices(const std::vector<CommandSnippet>& snippets) {
    // The std::set removes duplicates and orders the groups by byte value. Snippets in "Ops", "Db"
    // and "Ops" give the choices "All", "Db", "Ops".
    std::set<std::string> groups;
    for (const CommandSnippet& snippet : snippets) {
        groups.insert(snippet.group);
    }
    std::vector<std::string> choices{std::string(TermSidebarSearchState::kAllGroups)};
    choices.insert(choices.end(), groups.begin(), groups.end());
    return choices;
}

std::string tunnelHostName(const SSHTunnelRule& rule, const std::vector<SSHHostProfile>& hosts,
                           vornkit::VornLanguage language) {
    // A linear search by id that takes the first host whose id matches.
    const auto host = std::find_if(hosts.begin(), hosts.end(), [&](const SSHHostProfile& h) {
        return h.id == rule.hostProfileId;
    });
    if (host != hosts.end()) {
        return host->name;
    }
    return vornkit::vornText("Missing Host", "Eksik Sunucu", std::nullopt, language);
}

void TermHostFilterIndex::update(const std::vector<SSHHostProfile>& hosts) {
    // A full equality check on the list costs one pass, which is cheaper than lower-casing every
    // field again. When the list is unchanged, the cached fields stay as they are.
    if (hosts == m_hosts) {
        return;
    }
    // Keeps a copy of the hosts only so the next update can compare against it.
    m_hosts = hosts;
    m_fields.clear();
    m_fields.reserve(hosts.size());
    for (const SSHHostProfile& host : hosts) {
        std::vector<std::string> fields;
        // Four fixed fields, then one entry per tag. filter treats every entry alike, so the order
        // inside each host does not matter.
        fields.reserve(4 + host.tags.size());
        for (const std::string* field :
             {&host.name, &host.hostname, &host.username, &host.groupName}) {
            fields.push_back(detail::lowercased(*field));
        }
        for (const std::string& tag : host.tags) {
            fields.push_back(detail::lowercased(tag));
        }
        m_fields.push_back(std::move(fields));
    }
}

std::vector<std::size_t> TermHostFilterIndex::filter(std::string_view query) const {
    const std::string q = normalizedSidebarQuery(query);
    std::vector<std::size_t> indices;
    indices.reserve(m_fields.size());
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const auto& fields = m_fields[i];
        // An empty query lists every host. Indices refer to the list last passed to update, so the
        // caller must update whenever the hosts change and before filtering.
        if (q.empty() || std::any_of(fields.begin(), fields.end(),
                                     [&](const std::string& f) { return contains(f, q); })) {
            indices.push_back(i);
        }
    }
    return indices;
}

} // namespace vornterm
