// Opening and closing the palette and the sheets from the model's presentation fields.
#include "app/ui/sheets/TermStudioOverlays.h"

#include "app/ui/palette/QuickConnectPaletteView.h"
#include "app/ui/sheets/HostEditorSheet.h"
#include "app/ui/sheets/SnippetEditorSheet.h"
#include "app/ui/sheets/SnippetRunSheet.h"
#include "app/ui/sheets/TermSettingsSheet.h"
#include "app/ui/sheets/TunnelEditorSheet.h"

#include <functional>

namespace vornterm {

namespace {

// Opens the sheet while `presented` holds and closes it when it stops; a sheet the user closes
// (Cancel, Escape, its close control) clears the field through `dismiss`.
template <class Sheet>
void sync(QPointer<Sheet>& sheet, bool presented, const std::shared_ptr<TermStudioViewModel>& model,
          QWidget* window, std::function<void()> dismiss) {
    // When the model stops presenting the sheet, the pointer is cleared before `done` runs, so the
    // field no longer names a sheet that is being torn down. `done(Accepted)` makes the finished
    // handler skip `dismiss`, so closing from the model never writes back to the model.
    // `deleteLater` defers the deletion to the event loop.
    if (!presented) {
        if (sheet) {
            Sheet* closing = sheet;
            sheet = nullptr;
            closing->done(QDialog::Accepted);
            closing->deleteLater();
        }
        return;
    }
    // A repeated notification while the field still holds leaves the open sheet alone and keeps
    // the user's unsaved edits.
    if (sheet) {
        return;
    }
    // Each sheet type must take (model, window). The sheet reads the model's current editing state
    // in its constructor, so it is created only once the field turns true.
    auto* created = new Sheet(model, window);
    // `created` is the context object, so this connection goes away with the sheet.
    QObject::connect(created, &QDialog::finished, created, [created, dismiss](int result) {
        // Accepted means the model closed it; rejected means the user did.
        if (result == QDialog::Rejected) {
            // Rejected is the only result that hands the close back to the model. `dismiss` clears
            // the presentation field, and each `dismiss` checks the field before writing it.
            created->deleteLater();
            dismiss();
        }
    });
    sheet = created;
    // `open` shows the dialog window-modal over `window` and returns at once, so `refresh` never
    // blocks.
    created->open();
}

} // namespace

// The overlays are parented to `window`, so they are destroyed along with it.
TermStudioOverlays::TermStudioOverlays(std::shared_ptr<TermStudioViewModel> model, QWidget* studio,
                                       QWidget* window)
    : QObject(window)
    , m_model(std::move(model))
    , m_window(window) {
    // The palette is made once and stays for the life of the overlays. Only the sheets are created
    // and destroyed as the model's fields change.
    m_palette = new QuickConnectPaletteView(m_model, studio);
    // The lambda captures `this`; the destructor removes the observer so the model never calls
    // back into a destroyed object.
    m_observer = m_model->addObserver([this](TermStudioViewModel::Field field) { refresh(field); });
    using Field = TermStudioViewModel::Field;
    // This first pass opens any sheet the model already presents when the studio is built, because
    // the observer only reports later changes.
    for (const auto field :
         {Field::isHostEditorPresented, Field::isTunnelEditorPresented,
          Field::isSnippetEditorPresented, Field::pendingRunSnippet, Field::isSettingsPresented}) {
        refresh(field);
    }
}

TermStudioOverlays::~TermStudioOverlays() {
    // This must run before the members go away. Otherwise a later model change would call
    // `refresh` on freed memory.
    m_model->removeObserver(m_observer);
}

HostEditorSheet* TermStudioOverlays::hostEditor() const {
    // A QPointer turns into null once its sheet is deleted, so these getters return null both
    // before a sheet opens and after its deferred deletion.
    return m_hostEditor;
}
TunnelEditorSheet* TermStudioOverlays::tunnelEditor() const {
    return m_tunnelEditor;
}
SnippetEditorSheet* TermStudioOverlays::snippetEditor() const {
    return m_snippetEditor;
}
SnippetRunSheet* TermStudioOverlays::snippetRunSheet() const {
    return m_runSheet;
}
TermSettingsSheet* TermStudioOverlays::settingsSheet() const {
    return m_settings;
}

void TermStudioOverlays::refresh(TermStudioViewModel::Field field) {
    using Field = TermStudioViewModel::Field;
    TermStudioViewModel& model = *m_model;
    switch (field) {
    case Field::isHostEditorPresented:
        // The check in `dismiss` makes a write happen only while the field still holds. If the
        // model already cleared it, the user's close causes no second change.
        sync(m_hostEditor, model.isHostEditorPresented(), m_model, m_window, [this] {
            if (m_model->isHostEditorPresented()) {
                m_model->setHostEditorPresented(false);
            }
        });
        break;
    case Field::isTunnelEditorPresented:
        sync(m_tunnelEditor, model.isTunnelEditorPresented(), m_model, m_window, [this] {
            if (m_model->isTunnelEditorPresented()) {
                m_model->setTunnelEditorPresented(false);
            }
        });
        break;
    case Field::isSnippetEditorPresented:
        sync(m_snippetEditor, model.isSnippetEditorPresented(), m_model, m_window, [this] {
            if (m_model->isSnippetEditorPresented()) {
                m_model->setSnippetEditorPresented(false);
            }
        });
        break;
    case Field::pendingRunSnippet:
        // A different snippet replaces the open form.
        if (m_runSheet && model.pendingRunSnippet() &&
            m_runSheet->state().snippet.id != model.pendingRunSnippet()->id) {
            sync(m_runSheet, false, m_model, m_window, {});
        }
        // The optional pending snippet doubles as the presented flag: `has_value` opens the sheet,
        // and `nullopt` closes it.
        sync(m_runSheet, model.pendingRunSnippet().has_value(), m_model, m_window, [this] {
            if (m_model->pendingRunSnippet()) {
                m_model->setPendingRunSnippet(std::nullopt);
            }
        });
        break;
    case Field::isSettingsPresented:
        sync(m_settings, model.isSettingsPresented(), m_model, m_window, [this] {
            if (m_model->isSettingsPresented()) {
                m_model->setSettingsPresented(false);
            }
        });
        break;
    // Fields other than the five presentation fields need no overlay change.
    default:
        break;
    }
}

} // namespace vornterm
