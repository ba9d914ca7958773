// The studio window: header bar, the workspace, the message banner and the broadcast
// confirmation dialog, bound to the studio model.
#pragma once

#include "app/studio/TermStudioViewModel.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <memory>

namespace vornterm {

class TermMessageBanner;
class TermStudioOverlays;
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

private:
    void addShortcuts();
    void refreshToast();
    void refreshConfirmation();

    std::shared_ptr<TermStudioViewModel> m_model;
    TermObserverID m_observer = 0;
    TermWorkspaceWidget* m_workspace = nullptr;
    TermMessageBanner* m_toast = nullptr;
    QPointer<QMessageBox> m_confirm;
    TermStudioOverlays* m_overlays = nullptr;
};

} // namespace vornterm
