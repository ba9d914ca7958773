// The studio's one design layer: named colour roles, fonts and spacing, applied to the whole
// application through a QPalette and one application style sheet.
//
// Widgets never write colour literals: they ask for a role (TermTheme::color(Role::danger)) or
// mark themselves with a style property the sheet knows (see the property names below), so a
// dialog, a message box or a line edit created anywhere already matches the studio.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <functional>

class QApplication;
class QWidget;

namespace vornterm {

class TermTheme {
public:
    enum class Scheme { dark, light };

    enum class Role {
        accent,
        success,
        warning,
        danger,
        muted,
        subtleBorder,
        cardSurface,
        primaryText,
        secondaryText,
        // Surfaces and controls around the named colours.
        windowBackground,
        headerBackground,
        fieldBackground,
        controlBackground,
        controlHover,
        controlPressed,
        textOnAccent,
        // The black rounded box behind a snippet's template; black in both schemes.
        codeBackground,
    };

    // Style properties the application sheet understands. Set them with setProperty(name, value)
    // before the widget is shown (or call TermTheme::repolish afterwards).
    //   "vtRole": on a QPushButton/QToolButton "primary" (accent filled), "danger" (danger
    //             text), "segment" (checkable part of a segmented picker), "section" (a sidebar
    //             section tab); on a QFrame "card", "header", "divider", "code"; on a QLabel
    //             "title", "subtitle", "secondary", "muted", "mono", "badge", "warning",
    //             "danger", "success", "accent".
    static constexpr const char* kRoleProperty = "vtRole";

    // Spacing and shapes shared by the screens.
    static constexpr int kSpacingSmall = 4;
    static constexpr int kSpacing = 8;
    static constexpr int kSpacingLarge = 12;
    static constexpr int kCardRadius = 10;
    static constexpr int kCardPadding = 10;
    static constexpr int kControlRadius = 6;
    static constexpr int kSidebarWidth = 300;

    // Applies the scheme the desktop asks for (dark unless it asks for light) and follows the
    // desktop's later changes where Qt reports them. Call once, after the QApplication exists.
    static void apply(QApplication& app);
    // Applies a fixed scheme; used by tests and screenshots.
    static void apply(QApplication& app, Scheme scheme);

    // The scheme in effect (dark before any apply).
    static Scheme scheme();
    // True when the desktop's colour-scheme preference is "light".
    static bool desktopPrefersLight();

    static QColor color(Role role);
    static QColor color(Role role, Scheme scheme);
    // "rgba(r, g, b, a)" for a style sheet.
    static QString css(Role role, double alpha = 1);
    static QString css(const QColor& color, double alpha = 1);

    static QPalette palette(Scheme scheme);
    static QString styleSheet(Scheme scheme);

    // Fonts: the application's font at a pixel size, and the studio's monospaced font.
    static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
    static QFont monospaceFont(int pixelSize, QFont::Weight weight = QFont::Normal);

    // Re-evaluates the style sheet for a widget whose style property changed while shown.
    static void repolish(QWidget* widget);
    // Marks a widget with a style role and re-evaluates its look.
    static void setRole(QWidget* widget, const char* role);

    // Called after every apply, so widgets that draw roles themselves can update.
    static int addChangeListener(std::function<void()> listener);
    static void removeChangeListener(int id);
};

} // namespace vornterm
