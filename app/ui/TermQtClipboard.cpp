// The clipboard port on QClipboard.
#include "app/ui/TermQtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vornterm {

// Clears the system clipboard before setting the text. Both calls use the Clipboard mode only,
// leaving the selection untouched.
void TermQtClipboard::setText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

// Reads the same Clipboard mode that setText writes.
std::string TermQtClipboard::text() const {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdString();
}

} // namespace vornterm
