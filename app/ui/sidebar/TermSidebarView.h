// The studio's sidebar: the section bar with the tunnel badge, and the hosts, tunnels, snippets
// and log sections, bound to the studio model. It keeps only its filter texts.
#pragma once

#include "app/studio/TermSidebarSearchState.h"
#include "app/studio/TermStudioViewModel.h"

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vornterm {

class TermHostCard;
class TermLogViewer;
class TermSearchField;
class TermSnippetCard;
class TermTunnelCard;
class TermVirtualCardList;

// A QWidget that shares ownership of the studio model through a shared_ptr and hands out its child
// widgets through the accessors below, so other code can wire them up or inspect them. Every
// widget pointer member starts null.
class TermSidebarView : public QWidget {
public:
    explicit TermSidebarView(std::shared_ptr<TermStudioViewModel> model, QWidget* parent = nullptr);
    ~TermSidebarView() override;

    // Sets every text in the interface language; runs at construction and on language changes.
    void retranslate();

    // Returns the filter state by non-const reference, so callers can change the filter texts
    // directly rather than through this view.
    TermSidebarSearchState& searchState() { return m_search; }
    QToolButton* sectionButton(TermSidebarSection section) const;
    QLabel* tunnelBadge() const { return m_tunnelBadge; }
    QWidget* currentSectionPage() const;

    TermSearchField* hostFilter() const { return m_hostFilter; }
    QPushButton* newHostButton() const { return m_newHost; }
    QToolButton* importButton() const { return m_import; }
    QToolButton* exportButton() const { return m_export; }
    QWidget* hostEmptyState() const { return m_hostEmpty; }
    QPushButton* emptyImportButton() const { return m_emptyImport; }
    TermVirtualCardList* hostList() const { return m_hostList; }
    // Indices into the model's hosts of the listed hosts.
    const std::vector<std::size_t>& listedHosts() const { return m_listedHosts; }

    QPushButton* newTunnelButton() const { return m_newTunnel; }
    QToolButton* stopAllButton() const { return m_stopAll; }
    QWidget* tunnelEmptyState() const { return m_tunnelEmpty; }
    TermVirtualCardList* tunnelList() const { return m_tunnelList; }

    TermSearchField* snippetFilter() const { return m_snippetFilter; }
    QPushButton* newSnippetButton() const { return m_newSnippet; }
    QComboBox* groupPicker() const { return m_groupPicker; }
    TermVirtualCardList* snippetList() const { return m_snippetList; }
    const std::vector<std::size_t>& listedSnippets() const { return m_listedSnippets; }

    TermLogViewer* logViewer() const { return m_logViewer; }

    // The cards in view of each list, top to bottom.
    std::vector<TermHostCard*> hostCards() const;
    std::vector<TermTunnelCard*> tunnelCards() const;
    std::vector<TermSnippetCard*> snippetCards() const;

protected:
    // Overridden so the view can react when its size changes or it is first shown; the card lists
    // inside are virtual and depend on their own viewport size.
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSectionBar();
    QWidget* buildHostsPage();
    QWidget* buildTunnelsPage();
    QWidget* buildSnippetsPage();
    // Builds one empty-state panel for the given symbol and hands its title and text labels back
    // through the reference parameters, so the caller can keep them in fields such as
    // m_hostEmptyTitle and set their texts again later, for example on a language change.
    QWidget* buildEmptyState(std::string_view symbol, QLabel*& title, QLabel*& text);
    // Both language forms of a string are passed together at each call site, so a string's
    // translations stay side by side in the code.
    QString text(const char* english, const char* turkish) const;

    // Receives the model's change notifications together with the field that changed, so the view
    // can rerun only the matching refresh functions below instead of rebuilding everything.
    void onModelChanged(TermStudioViewModel::Field field);
    void refreshSection();
    void refreshHosts();
    void refreshTunnels();
    void refreshTunnelBadge();
    void refreshSnippetGroups();
    void refreshSnippets();

    std::shared_ptr<TermStudioViewModel> m_model;
    // Starts at 0; holds the id of this view's observation of the model, as m_searchObserver does
    // for m_search.
    TermObserverID m_modelObserver = 0;
    TermSidebarSearchState m_search;
    TermObserverID m_searchObserver = 0;
    // Host filtering works against this index and the filter text in m_search; the result lands in
    // m_listedHosts.
    TermHostFilterIndex m_hostIndex;
    // Returned by listedHosts(); like m_listedSnippets, it stores positions in the model's
    // vectors, not copies of the entries, so it must be rebuilt whenever the model's host list
    // changes.
    std::vector<std::size_t> m_listedHosts;
    std::vector<std::size_t> m_listedSnippets;

    // One button per section: hosts, tunnels, snippets and log. The brace initialiser sets all
    // four to null.
    std::array<QToolButton*, 4> m_sectionButtons{};
    QLabel* m_tunnelBadge = nullptr;
    QStackedWidget* m_pages = nullptr;

    TermSearchField* m_hostFilter = nullptr;
    QPushButton* m_newHost = nullptr;
    QToolButton* m_import = nullptr;
    QToolButton* m_export = nullptr;
    QStackedWidget* m_hostStack = nullptr;
    TermVirtualCardList* m_hostList = nullptr;
    QWidget* m_hostEmpty = nullptr;
    QLabel* m_hostEmptyTitle = nullptr;
    QLabel* m_hostEmptyText = nullptr;
    QPushButton* m_emptyImport = nullptr;

    QPushButton* m_newTunnel = nullptr;
    QToolButton* m_stopAll = nullptr;
    QStackedWidget* m_tunnelStack = nullptr;
    TermVirtualCardList* m_tunnelList = nullptr;
    QWidget* m_tunnelEmpty = nullptr;
    QLabel* m_tunnelEmptyTitle = nullptr;
    QLabel* m_tunnelEmptyText = nullptr;

    TermSearchField* m_snippetFilter = nullptr;
    QPushButton* m_newSnippet = nullptr;
    QComboBox* m_groupPicker = nullptr;
    TermVirtualCardList* m_snippetList = nullptr;

    TermLogViewer* m_logViewer = nullptr;
};

} // namespace vornterm
