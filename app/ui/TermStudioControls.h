// Small shared pieces of the studio screens: the suite's colours, symbol buttons and texts in
// the interface language.
#pragma once

#include "app/studio/TermStudioViewModel.h"

#include <QColor>
#include <QString>
#include <string_view>

class QFrame;
class QToolButton;
class QWidget;

namespace vornterm::TermStudioControls {

QColor accent();
QColor success();
QColor warning();
QColor danger();
QColor muted();
QColor subtleBorder();
QColor surface();

// "rgba(r, g, b, a)" for style sheets.
QString css(QColor color, double alpha = 1);

// A flat button with the symbol's icon; the fallback text stands in where the theme lacks it.
QToolButton* symbolButton(std::string_view symbol, const QString& fallbackText,
                          const QString& toolTip, QWidget* parent);

// A one-pixel line in the subtle border colour between two areas.
QFrame* divider(QWidget* parent, bool vertical = false);

// English or Turkish by the model's interface language.
QString text(const TermStudioViewModel& model, const char* english, const char* turkish);

} // namespace vornterm::TermStudioControls
