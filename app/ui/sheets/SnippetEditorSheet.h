// The snippet editor: title, group, the command template with its detected variables,
// description and auto-execute.
#pragma once

#include "app/studio/SnippetEditorState.h"
#include "app/ui/sheets/TermSheetDialog.h"

#include <array>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;

namespace vornterm {

// Edits one snippet through a SnippetEditorState that the widgets feed, and exposes the state and
// some widgets read-only.
class SnippetEditorSheet : public TermSheetDialog {
public:
    SnippetEditorSheet(std::shared_ptr<TermStudioViewModel> model, QWidget* parent);

    const SnippetEditorState& state() const { return m_state; }
    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* templateField() const { return m_template; }
    QLabel* detectedVariablesLabel() const { return m_detected; }

protected:
    void acceptSheet() override;
    void retranslate() override;

private:
    void collect();
    void showDetectedVariables();

    // Working copy of the snippet; it reaches the model only through save in acceptSheet.
    SnippetEditorState m_state;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_group = nullptr;
    QPlainTextEdit* m_template = nullptr;
    QLabel* m_detected = nullptr;
    QLineEdit* m_description = nullptr;
    QCheckBox* m_autoExecute = nullptr;
    // Indices 0 to 3 hold the title, group, template heading and description labels, whose texts
    // retranslate sets.
    std::array<QLabel*, 4> m_labels{};
};

} // namespace vornterm
