// The studio's design layer: colour tables, palette, application style sheet and the desktop's
// colour-scheme preference.
#include "app/ui/theme/TermTheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFontDatabase>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QWidget>
#include <map>

namespace vornterm {

namespace {

using Role = TermTheme::Role;
using Scheme = TermTheme::Scheme;

// One state for the whole process: the scheme in use, whether it follows the desktop, and the
// change listeners, keyed by an increasing id so they run in registration order.
struct ThemeState {
    Scheme scheme = Scheme::dark;
    bool followsDesktop = false;
    int nextListener = 0;
    std::map<int, std::function<void()>> listeners;
};

// A function-local static, created on the first call, so every theme function shares the same
// state.
ThemeState& state() {
    static ThemeState s;
    return s;
}

// Colours of the dark scheme. Each role maps to one fixed opaque colour; a value outside the
// listed roles falls through to an invalid QColor.
QColor darkColor(Role role) {
    switch (role) {
    case Role::accent:
        return QColor(0x7c, 0xa4, 0xff);
    case Role::success:
        return QColor(0x40, 0xe6, 0xa8);
    case Role::warning:
        return QColor(0xff, 0xb8, 0x4d);
    case Role::danger:
        return QColor(0xfa, 0x66, 0x7d);
    case Role::muted:
        return QColor(0x7a, 0x86, 0xa8);
    case Role::subtleBorder:
        return QColor(0x2e, 0x37, 0x58);
    case Role::cardSurface:
        return QColor(0x16, 0x1d, 0x36);
    case Role::primaryText:
        return QColor(0xe6, 0xeb, 0xff);
    case Role::secondaryText:
        return QColor(0xa9, 0xb3, 0xd3);
    case Role::windowBackground:
        return QColor(0x0e, 0x12, 0x24);
    case Role::headerBackground:
        return QColor(0x12, 0x17, 0x2d);
    case Role::fieldBackground:
        return QColor(0x0a, 0x0d, 0x1a);
    case Role::controlBackground:
        return QColor(0x1e, 0x26, 0x45);
    case Role::controlHover:
        return QColor(0x2a, 0x34, 0x5e);
    case Role::controlPressed:
        return QColor(0x36, 0x42, 0x76);
    case Role::textOnAccent:
        return QColor(0x0a, 0x0f, 0x22);
    case Role::codeBackground:
        return QColor(0x00, 0x00, 0x00);
    }
    return {};
}

// Colours of the light scheme, for the same roles as darkColor; codeBackground is the same in both
// tables.
QColor lightColor(Role role) {
    switch (role) {
    case Role::accent:
        return QColor(0x2f, 0x5f, 0xd8);
    case Role::success:
        return QColor(0x0c, 0x8a, 0x5e);
    case Role::warning:
        return QColor(0xa8, 0x62, 0x00);
    case Role::danger:
        return QColor(0xc8, 0x2a, 0x46);
    case Role::muted:
        return QColor(0x66, 0x70, 0x8c);
    case Role::subtleBorder:
        return QColor(0xcd, 0xd4, 0xe4);
    case Role::cardSurface:
        return QColor(0xff, 0xff, 0xff);
    case Role::primaryText:
        return QColor(0x14, 0x1a, 0x2e);
    case Role::secondaryText:
        return QColor(0x3d, 0x48, 0x66);
    case Role::windowBackground:
        return QColor(0xf2, 0xf4, 0xf9);
    case Role::headerBackground:
        return QColor(0xfa, 0xfb, 0xfd);
    case Role::fieldBackground:
        return QColor(0xff, 0xff, 0xff);
    case Role::controlBackground:
        return QColor(0xe6, 0xea, 0xf4);
    case Role::controlHover:
        return QColor(0xd8, 0xdf, 0xf0);
    case Role::controlPressed:
        return QColor(0xc4, 0xcf, 0xea);
    case Role::textOnAccent:
        return QColor(0xff, 0xff, 0xff);
    case Role::codeBackground:
        return QColor(0x00, 0x00, 0x00);
    }
    return {};
}

// Formats a colour as a style sheet rgba() value with the given alpha; for example alpha 0.2 gives
// "rgba(r, g, b, 0.2)", with the colour's own alpha left out.
QString rgba(const QColor& color, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha);
}

// The freedesktop settings portal's "color-scheme": 0 no preference, 1 dark, 2 light. Qt 6.5 and
// later read it themselves; this covers the Qt releases that give no colour-scheme hint.
bool portalPrefersLight() {
    // Without a session bus there is no portal to ask, so the answer is dark.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    const auto read = [&bus](const QString& method) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), method);
        // The arguments are the settings namespace and the key, in that order.
        call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
        // A missing portal answers at once; a hung one must not hold up the start.
        return bus.call(call, QDBus::Block, 500);
    };
    // If the ReadOne call brings back anything other than a reply, such as an error, the same
    // request is sent again as Read.
    QDBusMessage reply = read(QStringLiteral("ReadOne"));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        reply = read(QStringLiteral("Read"));
    }
    // A failed call or a reply with no arguments counts as no light preference.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    // "Read" wraps the value in one more variant than "ReadOne".
    QVariant value = reply.arguments().first();
    // Unwraps at most three levels of D-Bus variant, enough for both reply forms, before reading
    // the number.
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>(); ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // Only the value 2 means light; 0, 1, any other number or a value that is not a number all
    // give dark.
    return ok && scheme == 2;
}

void notifyListeners() {
    // Iterates over a copy, so a listener that adds or removes listeners while it runs cannot
    // invalidate the loop.
    const auto listeners = state().listeners;
    for (const auto& [id, listener] : listeners) {
        listener();
    }
}

} // namespace

// Follows the desktop: marks the state as following, applies the scheme the desktop prefers now,
// and on Qt 6.5 and later re-applies it whenever the desktop's colour scheme changes.
void TermTheme::apply(QApplication& app) {
    state().followsDesktop = true;
    apply(app, desktopPrefersLight() ? Scheme::light : Scheme::dark);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // The static flag makes sure repeated calls add only one connection. The lambda holds the
    // application by reference; using app as the context ends the connection when it is destroyed.
    static bool connected = false;
    if (!connected) {
        connected = true;
        QObject::connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, &app,
                         [&app](Qt::ColorScheme) {
                             // A desktop change takes effect only while followsDesktop is set, so
                             // an explicitly applied scheme is kept as long as the flag is
                             // cleared.
                             if (state().followsDesktop) {
                                 apply(app, desktopPrefersLight() ? Scheme::light : Scheme::dark);
                             }
                         });
    }
#endif
}

void TermTheme::apply(QApplication& app, Scheme scheme) {
    // The scheme is stored first, so listeners and color() calls made during the update already
    // see the new scheme.
    state().scheme = scheme;
    // Fusion draws every control from the palette, so no control keeps a desktop style's own
    // colours under the studio's palette.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    // The palette and style sheet are set after the style, and listeners run last, once all three
    // are in place.
    QApplication::setPalette(palette(scheme));
    app.setStyleSheet(styleSheet(scheme));
    notifyListeners();
}

TermTheme::Scheme TermTheme::scheme() {
    return state().scheme;
}

// On Qt 6.5 and later the style hints decide when they report Light or Dark; an Unknown hint, and
// every older Qt, falls back to the portal.
bool TermTheme::desktopPrefersLight() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Light) {
        return true;
    }
    if (QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark) {
        return false;
    }
#endif
    return portalPrefersLight();
}

QColor TermTheme::color(Role role) {
    // Reads the colour from the scheme currently applied, so a value kept from before a scheme
    // change goes stale; listeners are how callers learn to fetch it again.
    return color(role, state().scheme);
}

QColor TermTheme::color(Role role, Scheme scheme) {
    return scheme == Scheme::light ? lightColor(role) : darkColor(role);
}

QString TermTheme::css(Role role, double alpha) {
    return rgba(color(role), alpha);
}

QString TermTheme::css(const QColor& color, double alpha) {
    // The requested alpha is multiplied by the colour's own alpha: a colour at alphaF 0.5 asked
    // for at 0.6 gives 0.3. The role overload above uses the alpha as is, since table colours are
    // opaque.
    return rgba(color, alpha * color.alphaF());
}

// Active and Inactive get the same colours, so a window does not change look when it loses focus.
// The Disabled group sets only the roles below; its other roles keep QPalette's defaults.
QPalette TermTheme::palette(Scheme scheme) {
    const auto c = [scheme](Role role) { return color(role, scheme); };
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c(Role::windowBackground));
        p.setColor(group, QPalette::WindowText, c(Role::primaryText));
        p.setColor(group, QPalette::Base, c(Role::fieldBackground));
        p.setColor(group, QPalette::AlternateBase, c(Role::cardSurface));
        p.setColor(group, QPalette::ToolTipBase, c(Role::cardSurface));
        p.setColor(group, QPalette::ToolTipText, c(Role::primaryText));
        p.setColor(group, QPalette::PlaceholderText, c(Role::muted));
        p.setColor(group, QPalette::Text, c(Role::primaryText));
        p.setColor(group, QPalette::Button, c(Role::controlBackground));
        p.setColor(group, QPalette::ButtonText, c(Role::primaryText));
        p.setColor(group, QPalette::BrightText, c(Role::danger));
        p.setColor(group, QPalette::Light, c(Role::controlHover));
        p.setColor(group, QPalette::Midlight, c(Role::controlBackground));
        p.setColor(group, QPalette::Mid, c(Role::subtleBorder));
        p.setColor(group, QPalette::Dark, c(Role::subtleBorder));
        // Shadow is a fixed translucent black, the same in both schemes.
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 120));
        p.setColor(group, QPalette::Highlight, c(Role::accent));
        p.setColor(group, QPalette::HighlightedText, c(Role::textOnAccent));
        p.setColor(group, QPalette::Link, c(Role::accent));
        p.setColor(group, QPalette::LinkVisited, c(Role::accent));
    }
    // Disabled text stays legible but clearly set back.
    p.setColor(QPalette::Disabled, QPalette::Window, c(Role::windowBackground));
    p.setColor(QPalette::Disabled, QPalette::Base, c(Role::fieldBackground));
    p.setColor(QPalette::Disabled, QPalette::Button, c(Role::controlBackground));
    p.setColor(QPalette::Disabled, QPalette::WindowText, c(Role::muted));
    p.setColor(QPalette::Disabled, QPalette::Text, c(Role::muted));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c(Role::muted));
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, c(Role::muted));
    p.setColor(QPalette::Disabled, QPalette::Highlight, c(Role::subtleBorder));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, c(Role::muted));
    return p;
}

// Builds the application style sheet from one template in which every colour is an @token,
// replaced below with the values of the given scheme, so both schemes share one set of rules.
QString TermTheme::styleSheet(Scheme scheme) {
    const auto c = [scheme](Role role, double alpha = 1) {
        return rgba(color(role, scheme), alpha);
    };
    // Rules with a [vtRole="..."] selector match the dynamic property that setRole writes, which
    // gives one widget class several looks, such as primary, danger or section buttons.
    QString sheet = QStringLiteral(R"(
QDialog, QMessageBox { background: @window; color: @text; }
QMessageBox QLabel, QDialog QLabel { color: @text; }
QToolTip { background: @card; color: @text; border: 1px solid @border; padding: 4px 6px; }
QMenu { background: @card; color: @text; border: 1px solid @border; padding: 4px; }
QMenu::item { padding: 5px 18px; border-radius: 4px; }
QMenu::item:selected { background: @hover; color: @text; }
QMenu::item:disabled { color: @muted; }
QMenu::separator { height: 1px; background: @border; margin: 4px 6px; }

QPushButton { background: @control; color: @text; border: 1px solid @border; border-radius: 6px;
              padding: 5px 12px; min-height: 16px; }
QPushButton:hover { background: @hover; color: @text; }
QPushButton:pressed, QPushButton:checked { background: @pressed; color: @text; }
QPushButton:disabled { background: @control; color: @muted; border-color: @border; }
QPushButton:default { border: 1px solid @accent; }
QPushButton:focus { border: 1px solid @accent; }
QPushButton[vtRole="primary"] { background: @accent; color: @onAccent; border: 1px solid @accent;
                                font-weight: 600; }
QPushButton[vtRole="primary"]:hover { background: @accentHover; }
QPushButton[vtRole="primary"]:pressed { background: @accentPressed; }
QPushButton[vtRole="primary"]:disabled { background: @control; color: @muted; border-color: @border; }
QPushButton[vtRole="danger"] { color: @danger; }
QPushButton[vtRole="segment"] { border-radius: 0px; padding: 3px 10px; background: @control; }
QPushButton[vtRole="segment"]:hover { background: @hover; }
QPushButton[vtRole="segment"]:checked { background: @accent; color: @onAccent; border-color: @accent; }
QToolButton[vtRole="section"] { background: transparent; border: 1px solid transparent; border-radius: 6px;
                                padding: 3px 2px; color: @secondary; }
QToolButton[vtRole="section"]:hover { background: @hover; color: @text; }
QToolButton[vtRole="section"]:checked { background: @accentSoft; color: @text; border-color: @accentBorder; }
QPushButton[vtRole="section"] { background: transparent; border: 1px solid transparent; border-radius: 6px;
                                padding: 4px 6px; color: @secondary; }
QPushButton[vtRole="section"]:hover { background: @hover; color: @text; }
QPushButton[vtRole="section"]:checked { background: @accentSoft; color: @text; border-color: @accentBorder; }

QToolButton { background: transparent; color: @text; border: 1px solid transparent; border-radius: 6px;
              padding: 3px; }
QToolButton:hover { background: @hover; color: @text; border-color: @border; }
QToolButton:pressed, QToolButton:checked { background: @pressed; color: @text; }
QToolButton:disabled { color: @muted; }
QToolButton[vtRole="primary"] { background: @accent; color: @onAccent; font-weight: 600; padding: 3px 8px; }
QToolButton[vtRole="primary"]:hover { background: @accentHover; color: @onAccent; }
QToolButton[vtRole="primary"]:pressed { background: @accentPressed; color: @onAccent; }
QToolButton[vtRole="danger"] { color: @danger; }
QToolButton::menu-indicator { image: none; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox {
    background: @field; color: @text; border: 1px solid @border; border-radius: 6px; padding: 4px 6px;
    selection-background-color: @accent; selection-color: @onAccent; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus {
    border: 1px solid @accent; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: @muted; }
QSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::up-button, QDoubleSpinBox::down-button {
    background: @control; border: none; width: 16px; }
QSpinBox::up-button:hover, QSpinBox::down-button:hover, QDoubleSpinBox::up-button:hover,
QDoubleSpinBox::down-button:hover { background: @hover; }

QComboBox { background: @control; color: @text; border: 1px solid @border; border-radius: 6px;
            padding: 4px 8px; min-height: 16px; }
QComboBox:hover { background: @hover; }
QComboBox:focus { border: 1px solid @accent; }
QComboBox:disabled { color: @muted; }
QComboBox::drop-down { border: none; width: 18px; }
QComboBox QAbstractItemView { background: @card; color: @text; border: 1px solid @border;
                              selection-background-color: @accent; selection-color: @onAccent;
                              outline: 0; }

QCheckBox, QRadioButton { color: @text; spacing: 6px; }
QCheckBox:disabled, QRadioButton:disabled { color: @muted; }
QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px; border: 1px solid @mutedBorder;
                                                background: @field; }
QCheckBox::indicator { border-radius: 4px; }
QRadioButton::indicator { border-radius: 8px; }
QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: @accent; }
QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: @accent; border-color: @accent; }
QCheckBox::indicator:checked { image: url(@checkmark); }
QCheckBox::indicator:disabled { background: @control; border-color: @border; }

QSlider::groove:horizontal { height: 4px; background: @border; border-radius: 2px; }
QSlider::sub-page:horizontal { background: @accent; border-radius: 2px; }
QSlider::handle:horizontal { background: @text; border: 1px solid @border; width: 14px; height: 14px;
                             margin: -6px 0; border-radius: 7px; }
QSlider::handle:horizontal:hover { background: @accent; }
QSlider::groove:vertical { width: 4px; background: @border; border-radius: 2px; }
QSlider::handle:vertical { background: @text; width: 14px; height: 14px; margin: 0 -6px; border-radius: 7px; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle:vertical { background: @scroll; min-height: 24px; border-radius: 4px; margin: 1px; }
QScrollBar::handle:horizontal { background: @scroll; min-width: 24px; border-radius: 4px; margin: 1px; }
QScrollBar::handle:hover { background: @scrollHover; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }

QTabBar::scroller { width: 22px; }
QTabBar QToolButton { background: @control; border: 1px solid @border; border-radius: 4px; }
QTabBar QToolButton:hover { background: @hover; }

QListView, QTreeView, QTableView, QListWidget, QTreeWidget, QTableWidget {
    background: @field; color: @text; border: 1px solid @border; border-radius: 6px;
    alternate-background-color: @card; selection-background-color: @accentSoft;
    selection-color: @text; outline: 0; }
QHeaderView::section { background: @control; color: @secondary; border: none;
                       border-right: 1px solid @border; padding: 4px 6px; }
QSplitter::handle { background: @border; }
QSplitter::handle:hover { background: @accent; }
QProgressBar { background: @field; border: 1px solid @border; border-radius: 4px; color: @text;
               text-align: center; }
QProgressBar::chunk { background: @accent; border-radius: 3px; }
QGroupBox { color: @text; border: 1px solid @border; border-radius: 8px; margin-top: 14px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; color: @secondary; }

QFrame[vtRole="card"] { background: @card; border: 1px solid @border; border-radius: 10px; }
QFrame[vtRole="cardActive"] { background: @card; border: 1px solid @successBorder; border-radius: 10px; }
QFrame[vtRole="header"] { background: @header; }
QFrame[vtRole="divider"] { background: @border; border: none; min-height: 1px; max-height: 1px; }
QFrame[vtRole="vdivider"] { background: @border; border: none; min-width: 1px; max-width: 1px; }
QFrame[vtRole="code"], QLabel[vtRole="code"] { background: @code; color: @codeText; border-radius: 6px; padding: 6px; }
QLabel[vtRole="title"] { color: @text; font-weight: 600; }
QLabel[vtRole="subtitle"], QLabel[vtRole="muted"] { color: @muted; }
QLabel[vtRole="secondary"] { color: @secondary; }
QLabel[vtRole="accent"] { color: @accent; }
QLabel[vtRole="warning"] { color: @warning; }
QLabel[vtRole="danger"] { color: @danger; }
QLabel[vtRole="success"] { color: @success; }
QLabel[vtRole="badge"] { color: @accent; background: @accentSoft; border: 1px solid @accentBorder;
                         border-radius: 4px; padding: 0px 5px; }
QLabel[vtRole="badgeWarning"] { color: @warning; background: @warningSoft; border: 1px solid @warningBorder;
                                border-radius: 4px; padding: 0px 5px; }
QLabel[vtRole="countBadge"] { color: @onAccent; background: @success; border-radius: 7px; padding: 0px 5px;
                              font-weight: 700; }
)");
    // QString::replace swaps substrings, so order matters: if "@accent" ran before "@accentSoft",
    // the latter would become "rgba(...)Soft". The same holds for @muted and @mutedBorder,
    // @success and @successBorder, @scroll and @scrollHover, and @code and @codeText. The
    // checkmark image is picked by the lightness of textOnAccent, below 128 giving the dark
    // variant.
    const std::pair<const char*, QString> tokens[] = {
        // Longer names first so no token is a prefix of one replaced before it.
        {"@checkmark", color(Role::textOnAccent, scheme).lightness() < 128
                           ? QStringLiteral(":/vornterm/symbols/checkmark.indicator.dark.svg")
                           : QStringLiteral(":/vornterm/symbols/checkmark.indicator.light.svg")},
        {"@accentPressed", rgba(color(Role::accent, scheme).darker(125), 1)},
        {"@accentHover", rgba(color(Role::accent, scheme).lighter(112), 1)},
        {"@accentBorder", c(Role::accent, 0.6)},
        {"@accentSoft", c(Role::accent, 0.2)},
        {"@accent", c(Role::accent)},
        {"@warningBorder", c(Role::warning, 0.6)},
        {"@warningSoft", c(Role::warning, 0.14)},
        {"@warning", c(Role::warning)},
        {"@window", c(Role::windowBackground)},
        {"@header", c(Role::headerBackground)},
        {"@codeText", scheme == Scheme::light ? QStringLiteral("rgba(220, 226, 240, 1)")
                                              : c(Role::secondaryText)},
        {"@code", c(Role::codeBackground)},
        {"@card", c(Role::cardSurface)},
        {"@field", c(Role::fieldBackground)},
        {"@control", c(Role::controlBackground)},
        {"@hover", c(Role::controlHover)},
        {"@pressed", c(Role::controlPressed)},
        {"@mutedBorder", c(Role::muted)},
        {"@muted", c(Role::muted)},
        {"@border", c(Role::subtleBorder)},
        {"@secondary", c(Role::secondaryText)},
        {"@text", c(Role::primaryText)},
        {"@onAccent", c(Role::textOnAccent)},
        {"@danger", c(Role::danger)},
        {"@successBorder", c(Role::success, 0.45)},
        {"@success", c(Role::success)},
        {"@scrollHover", c(Role::muted, 0.8)},
        {"@scroll", c(Role::muted, 0.45)},
    };
    // Each token is replaced everywhere in the sheet; a token the template does not use is simply
    // not found.
    for (const auto& [token, value] : tokens) {
        sheet.replace(QLatin1String(token), value);
    }
    return sheet;
}

QFont TermTheme::font(int pixelSize, QFont::Weight weight) {
    // Starts from the application font, so the family and other settings follow the desktop; only
    // the pixel size and weight are overridden.
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont TermTheme::monospaceFont(int pixelSize, QFont::Weight weight) {
    // Resolved once per process: the first installed family from the list, otherwise the system's
    // fixed-width font. Fonts installed after the first call are not seen.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name :
             {"GeistMono-Regular", "Geist Mono", "SFMono-Regular", "Menlo-Regular"}) {
            if (installed.contains(QString::fromLatin1(name))) {
                return QString::fromLatin1(name);
            }
        }
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    QFont f(family);
    // The style hint asks font matching for a monospaced substitute if the family cannot be found.
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QIcon TermTheme::adaptIcon(const QIcon& icon) {
    // The dark scheme, and a null icon, return the icon unchanged; only the light scheme builds a
    // new one.
    if (state().scheme == Scheme::dark || icon.isNull()) {
        return icon;
    }
    QIcon adapted;
    // Renders five common sizes and inverts each visible pixel's lightness while keeping its hue,
    // saturation and alpha: a pixel of lightness 230 becomes 25, so light glyphs turn dark on
    // light backgrounds.
    for (const int size : {16, 20, 24, 32, 48}) {
        // Converting to ARGB32 lets each scan line be read and written as an array of QRgb, one
        // per pixel.
        QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = QColor::fromRgba(line[x]);
                // Fully transparent pixels are skipped so the icon's background stays transparent.
                if (c.alpha() == 0) {
                    continue;
                }
                line[x] =
                    QColor::fromHsl(c.hslHue(), c.hslSaturation(), 255 - c.lightness(), c.alpha())
                        .rgba();
            }
        }
        adapted.addPixmap(QPixmap::fromImage(image));
    }
    return adapted;
}

void TermTheme::repolish(QWidget* widget) {
    if (!widget) {
        return;
    }
    // Qt does not re-evaluate style sheet rules when a dynamic property changes; unpolishing and
    // polishing again applies the rules that match the new value. A null widget is ignored.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void TermTheme::setRole(QWidget* widget, const char* role) {
    // A role the widget already has is left alone, which avoids a needless repolish.
    if (widget->property(kRoleProperty).toString() == QLatin1String(role)) {
        return;
    }
    widget->setProperty(kRoleProperty, QString::fromLatin1(role));
    repolish(widget);
}

int TermTheme::addChangeListener(std::function<void()> listener) {
    // Ids start at 1 and only go up, so an id is never reused and 0 never names a listener.
    const int id = ++state().nextListener;
    state().listeners.emplace(id, std::move(listener));
    return id;
}

void TermTheme::removeChangeListener(int id) {
    // Erasing an id that is not registered does nothing, so removing a listener twice is harmless.
    state().listeners.erase(id);
}

} // namespace vornterm
