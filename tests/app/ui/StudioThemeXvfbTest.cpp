// Under Xvfb, on a real X server: with the design layer applied as at start, the broadcast
// confirmation dialog and the find field are drawn dark inside the dark studio, not in the
// toolkit's default light palette.
#include "app/ui/TermStudioWindow.h"
#include "app/ui/TermWorkspaceWidget.h"
#include "app/ui/theme/TermTheme.h"
#include "tests/app/ui/StudioTestSupport.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <memory>

namespace vornterm::testing {
namespace {

class StudioThemeOnX : public StudioModelFixture {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X display";
        }
        TermTheme::apply(*static_cast<QApplication*>(QApplication::instance()),
                         TermTheme::Scheme::dark);
        StudioModelFixture::SetUp();
        m_window = std::make_unique<TermStudioWindow>(m_model);
    }
    void TearDown() override {
        if (m_model) {
            m_window.reset();
            StudioModelFixture::TearDown();
        }
    }

    // The share of the widget's on-screen pixels, read back from the X server, that are light.
    static double lightShare(QWidget* widget) {
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        const QImage shot =
            widget->screen()
                ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
                .toImage();
        int light = 0;
        int total = 0;
        for (int y = 0; y < shot.height(); y += 2) {
            for (int x = 0; x < shot.width(); x += 2) {
                ++total;
                light += qGray(shot.pixel(x, y)) > 150 ? 1 : 0;
            }
        }
        return total == 0 ? 1.0 : double(light) / total;
    }

    std::unique_ptr<TermStudioWindow> m_window;
};

TEST_F(StudioThemeOnX, ConfirmationDialogAndFindFieldAreDrawnDark) {
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));

    m_model->toggleFindBar();
    m_window->workspace()->refreshNow();
    QLineEdit* field = m_window->workspace()->findField();
    ASSERT_TRUE(pumpUntil([&] { return field->isVisible(); }));
    QTest::qWait(200);
    // Text and the caret are light; the field itself must not be.
    EXPECT_LT(lightShare(field), 0.2);

    TermSettings settings = m_model->settings();
    settings.broadcastConfirmRequired = true;
    m_model->updateSettings(settings);
    m_model->requestToggleBroadcast();
    ASSERT_TRUE(pumpUntil([&] { return m_window->broadcastConfirmation() != nullptr; }));
    QMessageBox* box = m_window->broadcastConfirmation();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    QTest::qWait(300);
    EXPECT_LT(lightShare(box), 0.2);
    box->reject();
}

} // namespace
} // namespace vornterm::testing
