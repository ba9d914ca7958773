// The frame every studio sheet shares: a titled header with its symbol and close control, the
// fields, the validation message under them, and Cancel (Escape) beside the default button
// (Return).
#pragma once

#include "app/studio/TermStudioViewModel.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vornterm {

class TermSheetDialog : public QDialog {
public:
    TermSheetDialog(std::shared_ptr<TermStudioViewModel> model, std::string_view symbol,
                    QWidget* parent);
    ~TermSheetDialog() override;

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* acceptButton() const { return m_accept; }
    QLabel* validationLabel() const { return m_validation; }
    QLabel* titleLabel() const { return m_title; }

    // The save or run button and Return.
    void accept() override;

protected:
    // Where a sheet puts its fields.
    QVBoxLayout* body() const { return m_body; }
    void setTitle(const QString& title);
    void showValidation(const std::optional<std::string>& message);
    // English or Turkish by the model's interface language.
    QString t(std::string_view english, std::string_view turkish) const;

    virtual void acceptSheet() = 0;
    // Sets every text; runs at construction (by the sheet) and on every language change.
    virtual void retranslate() = 0;
    // Sets the shared texts; sheets call it from their retranslate.
    void retranslateFrame(const QString& acceptTitle);

    std::shared_ptr<TermStudioViewModel> m_model;

private:
    TermObserverID m_observer = 0;
    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_close = nullptr;
    QVBoxLayout* m_body = nullptr;
    QLabel* m_validation = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_accept = nullptr;
};

} // namespace vornterm
