// The snippet variable form: a value per variable, the live preview, the broadcast notice and
// the run button.
#pragma once

#include "app/studio/SnippetRunState.h"
#include "app/ui/sheets/TermSheetDialog.h"

#include <vector>

class QLineEdit;

namespace vornterm {

class SnippetRunSheet : public TermSheetDialog {
public:
    static constexpr int kWidth = 470;
    static constexpr int kHeight = 390;

    SnippetRunSheet(std::shared_ptr<TermStudioViewModel> model, QWidget* parent);
    ~SnippetRunSheet() override;

    const SnippetRunState& state() const { return m_state; }
    const std::vector<QLineEdit*>& valueFields() const { return m_fields; }
    QLabel* previewLabel() const { return m_preview; }
    QLabel* broadcastNotice() const { return m_notice; }

protected:
    void acceptSheet() override;
    void retranslate() override;

private:
    void refresh();

    SnippetRunState m_state;
    TermObserverID m_broadcastObserver = 0;
    std::vector<QLineEdit*> m_fields;
    QLabel* m_notice = nullptr;
    QLabel* m_previewTitle = nullptr;
    QLabel* m_preview = nullptr;
};

} // namespace vornterm
