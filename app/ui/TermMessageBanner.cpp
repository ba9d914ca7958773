// The message banner.
#include "app/ui/TermMessageBanner.h"

#include "app/ui/TermStudioControls.h"
#include "app/ui/theme/TermTheme.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace vornterm {

namespace controls = TermStudioControls;

namespace {

// A solid colour: the banner lies over terminal text, which must not show through.
QColor tinted(const QColor& tone, double amount) {
    // Mixes each channel linearly from the window background toward the tone and ignores alpha.
    // For example, base 30 and tone 230 at amount 0.22 give 30 + 200 × 0.22 = 74.
    const QColor base = controls::surface();
    const auto mix = [amount](int from, int to) {
        return int(std::lround(from + (to - from) * amount));
    };
    return QColor(mix(base.red(), tone.red()), mix(base.green(), tone.green()),
                  mix(base.blue(), tone.blue()));
}

} // namespace

TermMessageBanner::TermMessageBanner(QWidget* parent)
    : QLabel(parent) {
    setWordWrap(true);
    setContentsMargins(12, 6, 12, 6);
    // The opacity starts at 0 and the widget starts hidden, matching m_revealed 0.
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation step repositions and refades the banner. On finish it snaps to the exact
    // target, so a last frame short of the end still lands on it.
    QObject::connect(m_animation, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& value) { place(value.toDouble()); });
    QObject::connect(m_animation, &QVariantAnimation::finished, this, [this] { place(m_target); });
    // Watching the parent lets the banner follow its width and bottom edge when the parent
    // resizes.
    parent->installEventFilter(this);
    hide();
}

void TermMessageBanner::showMessage(const QString& text, bool isError) {
    const QColor tone = isError ? controls::danger() : controls::success();
    // The arguments fill %1, %2 and %3 in order. So the background gets the 22 % tint, the top
    // border gets the tone at 0.8 alpha, and the text gets the primary text colour.
    setStyleSheet(QStringLiteral("background: %1; color: %3; border-top: 1px solid %2;")
                      .arg(tinted(tone, 0.22).name(), controls::css(tone, 0.8),
                           TermTheme::css(TermTheme::Role::primaryText)));
    setText(text);
    animateTo(1);
}

void TermMessageBanner::dismiss() {
    animateTo(0);
}

void TermMessageBanner::animateTo(double target) {
    // With the same target, either still moving there or already there, the animation is not
    // restarted. Repeated calls therefore don't reset its pace, and only the geometry is
    // refreshed.
    if (target == m_target &&
        (m_animation->state() == QAbstractAnimation::Running || m_revealed == target)) {
        place(m_revealed); // the text may have changed its height
        return;
    }
    m_target = target;
    m_animation->stop();
    // A turn halfway takes half the time, so the banner always moves at the same pace.
    const double distance = std::abs(target - m_revealed);
    // The duration scales with the distance left. For example, turning back at revealed 0.5 takes
    // lround(180 × 0.5) = 90 ms, and the floor of 1 ms avoids a zero duration.
    m_animation->setDuration(std::max(1, int(std::lround(kAnimationMs * distance))));
    // Starting from the current m_revealed lets a banner on its way out turn back from where it
    // stands.
    m_animation->setStartValue(m_revealed);
    m_animation->setEndValue(target);
    m_animation->start();
}

void TermMessageBanner::place(double revealed) {
    m_revealed = std::clamp(revealed, 0.0, 1.0);
    m_opacity->setOpacity(m_revealed);
    // At zero it hides the widget rather than leave a transparent label over the panes.
    if (m_revealed <= 0) {
        hide();
        return;
    }
    const QWidget* host = parentWidget();
    const int width = host->width();
    // The height follows the word-wrapped text at the parent's full width when the label supports
    // heightForWidth.
    const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    // Slides up from the parent's bottom edge. With height 40 and revealed 0.5, top is the host
    // height minus 20, so half the banner still lies below the edge.
    const int top = host->height() - int(std::lround(height * m_revealed));
    setGeometry(0, top, width, height);
    if (!isVisible()) {
        show();
    }
    // Raising keeps it above its sibling widgets, so it stays over the content.
    raise();
}

bool TermMessageBanner::eventFilter(QObject* watched, QEvent* event) {
    // Only a parent resize while the banner is at least partly shown needs a re-place. A hidden
    // banner is laid out again when it next appears.
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_revealed > 0) {
        place(m_revealed);
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace vornterm
