// Shared pieces of the studio screens.
#include "app/ui/TermStudioControls.h"

#include "app/ui/TermSymbolIcons.h"

#include <QToolButton>

namespace vornterm::TermStudioControls {

QColor accent() {
    return QColor(124, 164, 255);
}
QColor success() {
    return QColor(64, 230, 168);
}
QColor warning() {
    return QColor(255, 184, 77);
}
QColor danger() {
    return QColor(250, 102, 125);
}
QColor muted() {
    return QColor(122, 134, 168);
}
QColor subtleBorder() {
    return QColor(60, 70, 100);
}
QColor surface() {
    return QColor(16, 21, 40);
}

QString css(QColor color, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha);
}

QToolButton* symbolButton(std::string_view symbol, const QString& fallbackText,
                          const QString& toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    const QIcon icon = TermSymbolIcons::icon(symbol);
    if (icon.isNull()) {
        button->setText(fallbackText);
    } else {
        button->setIcon(icon);
        if (!fallbackText.isEmpty() && fallbackText.size() > 2) {
            button->setText(fallbackText);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
    }
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString text(const TermStudioViewModel& model, const char* english, const char* turkish) {
    return QString::fromUtf8(model.language().value() == vornkit::VornLanguage::tr ? turkish
                                                                                   : english);
}

} // namespace vornterm::TermStudioControls
