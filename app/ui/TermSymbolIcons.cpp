// The symbol-to-icon map; the bundled SVGs live under :/vornterm/symbols/<symbol>.svg.
#include "app/ui/TermSymbolIcons.h"

#include "app/ui/theme/TermTheme.h"

#include <QFile>
#include <QString>
#include <array>
#include <utility>

// Registers the bundled SVGs; Q_INIT_RESOURCE must be used outside any namespace.
static void initSymbolResources() {
    // Must run before any path under :/vornterm/symbols/ is looked up; bundledIcon calls this
    // once, through its function-local static.
    Q_INIT_RESOURCE(vornterm_symbols);
}

namespace vornterm::TermSymbolIcons {

namespace {

// Keyed by symbol name, so several symbols may share one theme name (both SFTP arrows map to
// "folder-remote"); lookups scan in this order and take the first matching symbol.
constexpr std::array<std::pair<std::string_view, std::string_view>, 34> kThemeNames = {{
    {"sidebar.leading", "sidebar-show"},
    {"bolt.horizontal.circle.fill", "network-connect"},
    {"dot.radiowaves.left.and.right", "network-wireless"},
    {"slider.horizontal.3", "preferences-system"},
    {"terminal.fill", "utilities-terminal"},
    {"server.rack", "network-server"},
    {"plus", "list-add"},
    {"rectangle.split.2x1", "view-split-left-right"},
    {"rectangle.split.1x2", "view-split-top-bottom"},
    {"magnifyingglass", "edit-find"},
    {"eraser.line.dashed", "edit-clear"},
    {"arrow.left.arrow.right.circle.fill", "folder-remote"},
    {"arrow.left.arrow.right.circle", "folder-remote"},
    {"xmark", "window-close"},
    {"chevron.up", "go-up"},
    {"chevron.down", "go-down"},
    {"arrow.clockwise", "view-refresh"},
    {"exclamationmark.triangle.fill", "dialog-warning"},
    {"checkmark.circle.fill", "dialog-information"},
    {"point.3.connected.trianglepath.dotted", "network-workgroup"},
    {"text.badge.star", "text-x-script"},
    {"doc.text.magnifyingglass", "document-preview"},
    {"key.fill", "dialog-password"},
    {"pencil", "document-edit"},
    {"trash", "edit-delete"},
    {"square.and.arrow.down", "document-import"},
    {"square.and.arrow.up", "document-export"},
    {"arrow.down.doc", "document-import"},
    {"play.fill", "media-playback-start"},
    {"stop.fill", "media-playback-stop"},
    {"stop.circle.fill", "process-stop"},
    {"xmark.circle.fill", "edit-clear"},
    {"chevron.left", "go-previous"},
    {"chevron.right", "go-next"},
}};

// Uses the explicit length because a std::string_view need not end in a null character.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// Names come back in table order, one per table entry.
std::vector<std::string_view> symbolNames() {
    std::vector<std::string_view> names;
    names.reserve(kThemeNames.size());
    for (const auto& entry : kThemeNames) {
        names.push_back(entry.first);
    }
    return names;
}

// A linear scan over the table; an unknown name returns an empty view, which callers treat as "no
// icon".
std::string_view themeName(std::string_view symbolName) {
    for (const auto& [symbol, name] : kThemeNames) {
        if (symbol == symbolName) {
            return name;
        }
    }
    return {};
}

QIcon bundledIcon(std::string_view symbolName) {
    // Unknown symbols stop here, before the resources are registered or any file is probed.
    if (themeName(symbolName).empty()) {
        return {};
    }
    // A function-local static is initialised once, even under concurrent first calls, so
    // registration happens a single time for the program.
    static const bool registered = (initSymbolResources(), true);
    (void)registered;
    const QString path =
        QStringLiteral(":/vornterm/symbols/") + toQString(symbolName) + QStringLiteral(".svg");
    // A symbol in the table without a matching SVG file gives a null icon rather than an icon that
    // draws nothing.
    if (!QFile::exists(path)) {
        return {};
    }
    QIcon icon(path);
    // Without the SVG icon engine the file loads as nothing at all.
    if (icon.availableSizes().isEmpty() && icon.pixmap(16).isNull()) {
        return {};
    }
    // Drawn for dark surfaces; the design layer turns them for a light scheme.
    return TermTheme::adaptIcon(icon);
}

QIcon icon(std::string_view symbolName) {
    const std::string_view name = themeName(symbolName);
    if (name.empty()) {
        return {};
    }
    // The bundled icon is built up front and used only when the desktop theme has no icon under
    // that name.
    return QIcon::fromTheme(toQString(name), bundledIcon(symbolName));
}

} // namespace vornterm::TermSymbolIcons
