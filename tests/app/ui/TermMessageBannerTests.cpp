// The message banner's animation: it reaches its shown and hidden ends, turns back when a new
// message arrives on its way out, and follows the studio model's message.
#include "app/ui/TermMessageBanner.h"
#include "app/ui/TermStudioWindow.h"
#include "tests/app/ui/StudioTestSupport.h"

#include <QEasingCurve>
#include <QTest>
#include <QVariantAnimation>

namespace vornterm::testing {
namespace {

class MessageBanner : public ::testing::Test {
protected:
    void SetUp() override {
        m_host.resize(600, 400);
        m_host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    }

    bool fullyShown() const {
        return m_banner->revealed() == 1 && m_banner->isVisible() &&
               m_banner->geometry().bottom() == m_host.height() - 1;
    }
    bool hidden() const { return m_banner->revealed() == 0 && !m_banner->isVisible(); }

    QWidget m_host;
    TermMessageBanner* m_banner = new TermMessageBanner(&m_host);
};

TEST_F(MessageBanner, SlidesInAndOutWithAnEaseInOutCurve) {
    EXPECT_TRUE(hidden());
    m_banner->showMessage(QStringLiteral("Saved SSH host 'db'"), false);
    EXPECT_EQ(m_banner->animation().easingCurve().type(), QEasingCurve::InOutQuad);
    EXPECT_EQ(m_banner->animation().duration(), TermMessageBanner::kAnimationMs);
    EXPECT_LT(m_banner->revealed(), 1); // animated, not shown at once
    ASSERT_TRUE(pumpUntil([this] { return fullyShown(); }, 3000));
    EXPECT_EQ(m_banner->width(), m_host.width());
    EXPECT_EQ(m_banner->text(), QStringLiteral("Saved SSH host 'db'"));

    // The banner lies over its parent and follows its size.
    m_host.resize(700, 500);
    ASSERT_TRUE(pumpUntil([this] { return m_banner->width() == 700; }, 3000));
    EXPECT_TRUE(fullyShown());

    m_banner->dismiss();
    EXPECT_TRUE(m_banner->isVisible()); // still on its way out
    ASSERT_TRUE(pumpUntil([this] { return hidden(); }, 3000));
    m_banner->dismiss(); // dismissing a hidden banner changes nothing
    EXPECT_TRUE(hidden());
}

TEST_F(MessageBanner, MessageArrivingDuringTheHideAnimationIsShown) {
    m_banner->showMessage(QStringLiteral("first"), false);
    ASSERT_TRUE(pumpUntil([this] { return fullyShown(); }, 3000));
    m_banner->dismiss();
    ASSERT_TRUE(pumpUntil([this] { return m_banner->revealed() < 0.9; }, 3000));
    ASSERT_GT(m_banner->revealed(), 0);

    m_banner->showMessage(QStringLiteral("second"), true);
    EXPECT_TRUE(m_banner->isPresented());
    ASSERT_TRUE(pumpUntil([this] { return fullyShown(); }, 3000));
    EXPECT_EQ(m_banner->text(), QStringLiteral("second"));
    // It stays: the finished hide animation does not take the new message away.
    QTest::qWait(TermMessageBanner::kAnimationMs * 2);
    EXPECT_TRUE(fullyShown());
}

using StudioMessageBanner = StudioModelFixture;

TEST_F(StudioMessageBanner, FollowsTheModelsMessageWithoutResizingThePanes) {
    TermStudioWindow window(m_model);
    window.show();
    ASSERT_TRUE(allPanesRunning());
    const auto pane = m_model->focusedPane();
    ASSERT_TRUE(pumpUntil([&] { return pane->snapshot().rows() != 28; }));
    QApplication::processEvents();
    const int rows = pane->snapshot().rows();

    m_model->showToast("Keychain write failed", true);
    TermMessageBanner* banner = window.messageBanner();
    ASSERT_TRUE(pumpUntil([&] { return banner->revealed() == 1; }, 3000));
    EXPECT_EQ(banner->text(), QStringLiteral("Keychain write failed"));
    EXPECT_EQ(banner->geometry().bottom(), window.centralWidget()->height() - 1);
    QApplication::processEvents();
    EXPECT_EQ(pane->snapshot().rows(), rows);

    // The model clears its message after its lifetime; the banner leaves with it.
    ASSERT_TRUE(pumpUntil([&] { return !banner->isVisible(); },
                          int(TermStudioViewModel::kToastLifetime.count()) + 3000));
    EXPECT_FALSE(m_model->toastMessage().has_value());
}

} // namespace
} // namespace vornterm::testing
