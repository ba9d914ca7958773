// The transient message banner along the bottom edge of its parent: it slides and fades in and
// out with an ease-in-out animation, over the content, so showing it never resizes the panes.
#pragma once

#include <QLabel>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace vornterm {

class TermMessageBanner : public QLabel {
public:
    static constexpr int kAnimationMs = 180;

    // Places itself over `parent`, following its size.
    explicit TermMessageBanner(QWidget* parent);

    // Shows the text in the message or error style. A banner on its way out turns back from
    // where it stands, so a message that arrives while the previous one leaves is not lost.
    void showMessage(const QString& text, bool isError);
    // Slides the banner out; it is hidden once the animation ends.
    void dismiss();

    // Where the banner is heading: shown (true) or hidden (false).
    bool isPresented() const { return m_target > 0; }
    // How far it is shown: 0 hidden … 1 fully shown.
    double revealed() const { return m_revealed; }
    const QVariantAnimation& animation() const { return *m_animation; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void animateTo(double target);
    void place(double revealed);

    QVariantAnimation* m_animation = nullptr;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    double m_revealed = 0;
    double m_target = 0;
};

} // namespace vornterm
