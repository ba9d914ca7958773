// Everything the studio shows over its workspace while the model presents it: the quick-connect
// palette and the five sheets. The model's presentation fields are the only switch, so the
// header, sidebar and menus open them by setting those fields.
#pragma once

#include "app/studio/TermStudioViewModel.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;

namespace vornterm {

class HostEditorSheet;
class QuickConnectPaletteView;
class SnippetEditorSheet;
class SnippetRunSheet;
class TermSettingsSheet;
class TunnelEditorSheet;

class TermStudioOverlays : public QObject {
public:
    // The palette covers `studio`; the sheets are modal dialogs over `window`.
    TermStudioOverlays(std::shared_ptr<TermStudioViewModel> model, QWidget* studio,
                       QWidget* window);
    ~TermStudioOverlays() override;

    QuickConnectPaletteView* palette() const { return m_palette; }
    // The open sheets; null while closed.
    HostEditorSheet* hostEditor() const;
    TunnelEditorSheet* tunnelEditor() const;
    SnippetEditorSheet* snippetEditor() const;
    SnippetRunSheet* snippetRunSheet() const;
    TermSettingsSheet* settingsSheet() const;

private:
    void refresh(TermStudioViewModel::Field field);

    std::shared_ptr<TermStudioViewModel> m_model;
    QWidget* m_window = nullptr;
    TermObserverID m_observer = 0;
    QuickConnectPaletteView* m_palette = nullptr;
    QPointer<HostEditorSheet> m_hostEditor;
    QPointer<TunnelEditorSheet> m_tunnelEditor;
    QPointer<SnippetEditorSheet> m_snippetEditor;
    QPointer<SnippetRunSheet> m_runSheet;
    QPointer<TermSettingsSheet> m_settings;
};

} // namespace vornterm
