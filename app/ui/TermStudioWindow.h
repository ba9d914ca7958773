// The studio window: header bar, the workspace, the message banner and the broadcast
// confirmation dialog, bound to the studio model.
#pragma once

#include "app/studio/TermStudioViewModel.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

class QFrame;
class QLabel;
class QToolButton;
#include <memory>

namespace vornterm {

class TermMessageBanner;
class TermStudioOverlays;
class TermSidebarView;
class TermWorkspaceWidget;

class TermStudioWindow : public QMainWindow {
public:
    static constexpr int kDefaultWidth = 1220;
    static constexpr int kDefaultHeight = 780;
    static constexpr int kMinimumWidth = 960;
    static constexpr int kMinimumHeight = 620;

    explicit TermStudioWindow(std::shared_ptr<TermStudioViewModel> model,
                              QWidget* parent = nullptr);
    ~TermStudioWindow() override;

    TermWorkspaceWidget* workspace() const { return m_workspace; }
    TermMessageBanner* messageBanner() const { return m_toast; }
    QMessageBox* broadcastConfirmation() const { return m_confirm; }
    // The quick-connect palette and the sheets.
    TermStudioOverlays* overlays() const { return m_overlays; }
    TermSidebarView* sidebar() const { return m_sidebar; }
    QToolButton* sidebarToggleButton() const { return m_sidebarToggle; }
    QToolButton* quickConnectButton() const { return m_quickConnect; }
    QToolButton* broadcastButton() const { return m_broadcastButton; }
    QToolButton* settingsButton() const { return m_settingsButton; }
    QToolButton* newShellButton() const { return m_newShell; }
    QLabel* subtitleLabel() const { return m_subtitle; }

    // Sets every text of the window's own controls in the interface language.
    void retranslate();

private:
    // The keys no menu item carries (tab switching); every other key belongs to the main menu.
    void addShortcuts();
    void refreshToast();
    void refreshConfirmation();
    void refreshSidebar();
    void refreshHeaderState();
    QWidget* buildHeaderBar(QWidget* parent);

    std::shared_ptr<TermStudioViewModel> m_model;
    TermObserverID m_observer = 0;
    TermWorkspaceWidget* m_workspace = nullptr;
    TermMessageBanner* m_toast = nullptr;
    TermSidebarView* m_sidebar = nullptr;
    QFrame* m_sidebarDivider = nullptr;
    QToolButton* m_sidebarToggle = nullptr;
    QToolButton* m_quickConnect = nullptr;
    QToolButton* m_broadcastButton = nullptr;
    QToolButton* m_settingsButton = nullptr;
    QToolButton* m_newShell = nullptr;
    QLabel* m_subtitle = nullptr;
    QPointer<QMessageBox> m_confirm;
    TermStudioOverlays* m_overlays = nullptr;
};

} // namespace vornterm
