// Shared pieces of the studio screens.
#include "app/ui/TermStudioControls.h"

#include "app/ui/TermSymbolIcons.h"
#include "app/ui/theme/TermTheme.h"

#include <QToolButton>

namespace vornterm::TermStudioControls {

QColor accent() {
    return TermTheme::color(TermTheme::Role::accent);
}
QColor success() {
    return TermTheme::color(TermTheme::Role::success);
}
QColor warning() {
    return TermTheme::color(TermTheme::Role::warning);
}
QColor danger() {
    return TermTheme::color(TermTheme::Role::danger);
}
QColor muted() {
    return TermTheme::color(TermTheme::Role::muted);
}
QColor subtleBorder() {
    return TermTheme::color(TermTheme::Role::subtleBorder);
}
// The window background is the base colour that the banner's tint mixes from.
QColor surface() {
    return TermTheme::color(TermTheme::Role::windowBackground);
}

// Forwards to TermTheme, so every screen formats style-sheet colours the same way.
QString css(QColor color, double alpha) {
    return TermTheme::css(color, alpha);
}

QToolButton* symbolButton(std::string_view symbol, const QString& fallbackText,
                          const QString& toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    const QIcon icon = TermSymbolIcons::icon(symbol);
    // Without an icon for the symbol, the fallback text is the button's only label.
    if (icon.isNull()) {
        button->setText(fallbackText);
    } else {
        button->setIcon(icon);
        // With an icon, fallback texts of one or two characters are dropped. Longer ones become a
        // label beside the icon.
        if (!fallbackText.isEmpty() && fallbackText.size() > 2) {
            button->setText(fallbackText);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
    }
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    // NoFocus keeps clicks on these buttons from taking keyboard focus away from other widgets.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString text(const TermStudioViewModel& model, const char* english, const char* turkish) {
    // Any language other than Turkish gets the English text. Both strings are read as UTF-8.
    return QString::fromUtf8(model.language().value() == vornkit::VornLanguage::tr ? turkish
                                                                                   : english);
}

} // namespace vornterm::TermStudioControls
