// The studio's chrome (offscreen): a tab strip that scales to many tabs, tab switching keys, the
// clear button, and the design layer's colours and readable states in both schemes.
#include "app/ui/TermStudioWindow.h"
#include "app/ui/TermWorkspaceWidget.h"
#include "app/ui/theme/TermTheme.h"
#include "tests/app/ui/StudioTestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <cmath>

namespace vornterm::testing {
namespace {

// Fixture that builds a studio window over the fixture's model, sizes it to its minimum, shows it
// and settles it before each test; TearDown destroys the window before the model fixture tears
// down.
class Chrome : public StudioModelFixture {
protected:
    void SetUp() override {
        StudioModelFixture::SetUp();
        m_window = std::make_unique<TermStudioWindow>(m_model);
        // At the minimum width the chip strip is narrow, so the nine chips of the first test
        // overflow it and the scroll arrows appear.
        m_window->resize(TermStudioWindow::kMinimumWidth, TermStudioWindow::kMinimumHeight);
        m_window->show();
        settle();
    }

    void TearDown() override {
        m_window.reset();
        StudioModelFixture::TearDown();
    }

    TermWorkspaceWidget& workspace() { return *m_window->workspace(); }
    // Alternates event processing with a forced workspace refresh three times, so events posted by
    // one refresh are handled in the next round before a test inspects geometry.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            workspace().refreshNow();
        }
    }

    // Whether the chip lies wholly inside the strip's visible part.
    bool chipInView(std::size_t index) {
        QScrollArea* scroll = workspace().chipScrollArea();
        QWidget* chip = workspace().chips().at(index);
        // Maps the chip's origin into viewport coordinates and keeps its size, so a chip clipped
        // on either side counts as out of view.
        const QRect inViewport(chip->mapTo(scroll->viewport(), QPoint(0, 0)), chip->size());
        return scroll->viewport()->rect().contains(inViewport);
    }

    // Fires the first window action whose shortcut equals the keys by calling trigger directly, so
    // keyboard focus plays no part; if no action matches, the test fails without stopping.
    void triggerShortcut(const QKeySequence& keys) {
        for (QAction* action : m_window->actions()) {
            if (action->shortcut() == keys) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no action for " << keys.toString().toStdString();
    }

    std::unique_ptr<TermStudioWindow> m_window;
};

// Starts with one tab, so both arrows are hidden; eight more tabs make nine chips, and the newest
// tab is active, so chip 8 is in view and chip 0 is scrolled out.
TEST_F(Chrome, ManyTabsScrollUnderArrowsAndTheActiveChipStaysInView) {
    EXPECT_TRUE(workspace().scrollLeftButton()->isHidden());
    EXPECT_TRUE(workspace().scrollRightButton()->isHidden());
    for (int i = 0; i < 8; ++i) {
        m_model->openLocalShellTab();
    }
    ASSERT_TRUE(allPanesRunning());
    settle();
    ASSERT_EQ(workspace().chips().size(), 9u);
    EXPECT_FALSE(workspace().scrollLeftButton()->isHidden());
    EXPECT_FALSE(workspace().scrollRightButton()->isHidden());
    // The strip's own scroll bar stays off, so the arrows are the only way to scroll it.
    EXPECT_EQ(workspace().chipScrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(chipInView(8));
    EXPECT_FALSE(chipInView(0));

    m_model->selectTab(m_model->tabs()[0].id);
    settle();
    EXPECT_TRUE(chipInView(0));
    EXPECT_FALSE(workspace().scrollRightButton()->isHidden());
    EXPECT_TRUE(workspace().scrollRightButton()->isEnabled());
    // At the left edge the left arrow is shown but disabled, while the right arrow can still
    // scroll.
    EXPECT_FALSE(workspace().scrollLeftButton()->isEnabled());

    // Ctrl+Page Up from the first tab wraps to the last; Ctrl+Page Down comes back.
    triggerShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    // Index 8 is the ninth and last tab, so Ctrl+Page Up from index 0 wrapped backwards.
    EXPECT_EQ(m_model->activeTabIndex(), 8u);
    settle();
    EXPECT_TRUE(chipInView(8));
    triggerShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    EXPECT_EQ(m_model->activeTabIndex(), 0u);
    triggerShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    EXPECT_EQ(m_model->activeTabIndex(), 1u);

    // The active tab is now index 1, near the left edge; one click on the right arrow must move
    // the hidden scroll bar above zero.
    workspace().scrollRightButton()->click();
    EXPECT_GT(workspace().chipScrollArea()->horizontalScrollBar()->value(), 0);
}

// The typed line is echoed with three marks and then printed with three more, so at least six hits
// are expected once output arrives; the search is rerun on each poll because output arrives
// asynchronously.
TEST_F(Chrome, ClearButtonClearsTheScreenAndEmptiesTheHits) {
    ASSERT_TRUE(allPanesRunning());
    const auto pane = m_model->focusedPane();
    m_model->dispatchTerminalInput("echo vtmark vtmark vtmark\n", pane->id());
    ASSERT_TRUE(pumpUntil([&] {
        pane->updateSearch("vtmark");
        return pane->searchMatches().size() >= 6;
    }));
    pane->nextSearchMatch();
    // The active index starts at 0, so one step forward makes it 1.
    ASSERT_EQ(pane->activeSearchMatchIndex(), 1u);

    // Clearing must drop every stored hit and reset the active index to 0, not leave it at 1.
    workspace().clearButton()->click();
    EXPECT_TRUE(pane->searchMatches().empty());
    EXPECT_EQ(pane->activeSearchMatchIndex(), 0u);
    // The screen no longer holds the text, so a new search finds nothing old.
    ASSERT_TRUE(pumpUntil([&] { return pane->controller().search("vtmark", false).empty(); }));
}

// Relative luminance: each 0 to 255 channel is scaled to 0 to 1 and linearised, then weighted;
// white gives 0.2126 + 0.7152 + 0.0722 = 1.0 and black gives 0.
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// Contrast ratio from 1 to 21, independent of argument order; white on black gives (1.0 + 0.05) /
// (0 + 0.05) = 21.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Each pair names a text role, the surface it sits on and the lowest contrast ratio it must reach:
// 7 for body text on plain surfaces, 4.5 for text on controls, the accent and secondary text, and
// 3 for muted and status colours.
TEST(TermTheme, TextStaysReadableOnEverySurfaceAndStateInBothSchemes) {
    using R = TermTheme::Role;
    struct Pair {
        R text;
        R surface;
        double minimum;
    };
    // Hover and pressed surfaces included: text must stay readable while a control is used.
    const Pair pairs[] = {
        {R::primaryText, R::windowBackground, 7},
        {R::primaryText, R::cardSurface, 7},
        {R::primaryText, R::headerBackground, 7},
        {R::primaryText, R::fieldBackground, 7},
        {R::primaryText, R::controlBackground, 4.5},
        {R::primaryText, R::controlHover, 4.5},
        {R::primaryText, R::controlPressed, 4.5},
        {R::textOnAccent, R::accent, 4.5},
        {R::secondaryText, R::cardSurface, 4.5},
        {R::muted, R::windowBackground, 3},
        {R::danger, R::cardSurface, 3},
        {R::warning, R::cardSurface, 3},
        {R::success, R::cardSurface, 3},
        {R::accent, R::cardSurface, 3},
    };
    for (const auto scheme : {TermTheme::Scheme::dark, TermTheme::Scheme::light}) {
        for (const Pair& p : pairs) {
            // The trace prints the scheme and roles as integers so a failing pair can be
            // identified.
            SCOPED_TRACE(::testing::Message() << "scheme " << int(scheme) << " text " << int(p.text)
                                              << " on " << int(p.surface));
            EXPECT_GE(
                contrast(TermTheme::color(p.text, scheme), TermTheme::color(p.surface, scheme)),
                p.minimum);
        }
    }
    // Beyond contrast, the dark window background must be near black and the light one near white.
    EXPECT_LT(luminance(TermTheme::color(R::windowBackground, TermTheme::Scheme::dark)), 0.05);
    EXPECT_GT(luminance(TermTheme::color(R::windowBackground, TermTheme::Scheme::light)), 0.8);
}

// The colour most pixels of the widget's middle row have.
QColor dominantColor(QWidget& widget) {
    // Renders the widget offscreen, counts each colour across the middle row and returns the most
    // frequent; on a tie, max_element keeps the first in the map's ordering.
    const QImage image = widget.grab().toImage();
    std::map<QRgb, int> counts;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        ++counts[image.pixel(x, y)];
    }
    return QColor(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                  })->first);
}

// Widgets created after apply must pick up the scheme: a luminance below 0.2 on a new field and
// message box must hold exactly when the scheme is dark.
TEST(TermTheme, AppliedSchemeReachesDialogsAndFieldsMadeAnywhere) {
    auto& app = *static_cast<QApplication*>(QApplication::instance());
    const QPalette originalPalette = QApplication::palette();
    const QString originalStyle = QApplication::style()->name();
    for (const auto scheme : {TermTheme::Scheme::dark, TermTheme::Scheme::light}) {
        SCOPED_TRACE(int(scheme));
        TermTheme::apply(app, scheme);
        EXPECT_EQ(TermTheme::scheme(), scheme);
        QLineEdit field;
        field.resize(200, 30);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Title"), QStringLiteral("Body"));
        box.resize(400, 200);
        const bool dark = scheme == TermTheme::Scheme::dark;
        const double fieldLight = luminance(dominantColor(field));
        const double boxLight = luminance(dominantColor(box));
        EXPECT_EQ(fieldLight < 0.2, dark) << fieldLight;
        EXPECT_EQ(boxLight < 0.2, dark) << boxLight;
        EXPECT_EQ(QApplication::palette().color(QPalette::Window),
                  TermTheme::color(TermTheme::Role::windowBackground, scheme));
    }
    // The listener sees only the first apply, made while it is registered; the second apply runs
    // after removal and must not reach it.
    int notified = 0;
    const int id = TermTheme::addChangeListener([&] { ++notified; });
    TermTheme::apply(app, TermTheme::Scheme::dark);
    TermTheme::removeChangeListener(id);
    TermTheme::apply(app, TermTheme::Scheme::dark);
    EXPECT_EQ(notified, 1);

    // Leave the other tests the application as they found it.
    app.setStyleSheet(QString());
    QApplication::setStyle(originalStyle);
    QApplication::setPalette(originalPalette);
}

} // namespace
} // namespace vornterm::testing
