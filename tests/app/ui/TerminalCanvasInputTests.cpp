// The canvas's input half: keys through the widget, shortcuts, paste, copy, word and line
// selection, scrolling, grid-size reports, input-method text, mouse and focus reports.
#include "app/ui/TerminalKeyTranslator.h"
#include "app/ui/canvas/TerminalMouseReport.h"
#include "tests/app/ui/CanvasTestSupport.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QWheelEvent>

namespace vornterm::testing {
namespace {

using Canvas = CanvasFixture;

TEST_F(Canvas, KeysBecomeInputAndFollowApplicationCursorMode) {
    showFocused();
    key(Qt::Key_Up);
    // Switches the emulator to application cursor keys, so the next Up is sent as ESC O A where
    // the first one went out as CSI A.
    feed("\x1b[?1h");
    key(Qt::Key_Up);
    // Tab is passed with its text, and that text reaches the shell unchanged.
    key(Qt::Key_Tab, Qt::NoModifier, "\t");
    key(Qt::Key_Shift, Qt::ShiftModifier); // a bare modifier press produces nothing
    EXPECT_EQ(m_inputs, (std::vector<std::string>{"\x1b[A", "\x1bOA", "\t"}));
}

TEST_F(Canvas, CtrlShiftShortcutsAreHandledUnlessCapsLockIsOn) {
    showFocused();
    // Caps Lock as the X11 server reports it in the key's native state.
    m_canvas.setCapsLockReader([](const QKeyEvent& event) {
        // The reader gets each key event and reads Caps Lock from its native modifier bits for the
        // X11 platform, so each case below can set the lock through nativeModifiers alone.
        return TerminalKeyTranslator::capsLockOn(event.nativeModifiers(), u"xcb");
    });
    // The native modifier bits the Caps Lock cases carry; every other case passes zero, so the
    // lock reads as off.
    constexpr quint32 kLock = 0x2;
    const auto command = Qt::ControlModifier | Qt::ShiftModifier;
    // One key combination and what the fixture must record for it: zooms holds the step of each
    // zoom call, resetZooms and clears count those callbacks, and inputs is what reached the
    // shell.
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        quint32 nativeModifiers;
        bool handled; // taken from the window's shortcuts and consumed
        std::vector<double> zooms;
        int resetZooms;
        int clears;
        std::vector<std::string> inputs;
    };
    // With Caps Lock on, the same Ctrl+Shift combinations are left unhandled and record nothing,
    // some given as their shifted symbols; the last case shows the lock does not block plain
    // typing, which is accepted and sent as A.
    const std::vector<Case> cases = {
        {"zoom in", Qt::Key_Plus, command, "+", 0, true, {1.0}, 0, 0, {}},
        {"zoom in, equal sign", Qt::Key_Equal, command, "=", 0, true, {1.0}, 0, 0, {}},
        {"zoom out", Qt::Key_Minus, command, "-", 0, true, {-1.0}, 0, 0, {}},
        {"reset zoom", Qt::Key_0, command, "0", 0, true, {}, 1, 0, {}},
        {"clear", Qt::Key_K, command, "\x0b", 0, true, {}, 0, 1, {}},
        {"caps lock: zoom in", Qt::Key_Plus, command, "+", kLock, false, {}, 0, 0, {}},
        {"caps lock: zoom out", Qt::Key_Underscore, command, "_", kLock, false, {}, 0, 0, {}},
        {"caps lock: reset", Qt::Key_ParenRight, command, ")", kLock, false, {}, 0, 0, {}},
        {"caps lock: clear", Qt::Key_K, command, "\x0b", kLock, false, {}, 0, 0, {}},
        // Nothing selected: not consumed, and never the shell's interrupt.
        {"copy without selection", Qt::Key_C, command, "\x03", 0, false, {}, 0, 0, {}},
        {"caps lock still types", Qt::Key_A, Qt::NoModifier, "A", kLock, true, {}, 0, 0, {"A"}},
    };
    // The fixture's records pile up across events, so each case clears them and its expectations
    // cover only its own two events.
    for (const Case& c : cases) {
        m_zooms.clear();
        m_resetZoomCalls = 0;
        m_clearCalls = 0;
        m_inputs.clear();
        const QString text = QString::fromLatin1(c.text);
        // Qt delivers a ShortcutOverride before the press, and accepting it is how a widget keeps
        // a key from the window's shortcuts, so the test sends it first as a real run would.
        QKeyEvent shortcutOverride(QEvent::ShortcutOverride, c.key, c.modifiers, 0, 0,
                                   c.nativeModifiers, text);
        // A new event starts out accepted; ignoring it here means its flag afterwards shows only
        // whether the canvas accepted it.
        shortcutOverride.ignore();
        QApplication::sendEvent(&m_canvas, &shortcutOverride);
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, 0, 0, c.nativeModifiers, text);
        QApplication::sendEvent(&m_canvas, &press);

        // Only the Ctrl+Shift cases check the override; the plain typed letter is judged by its
        // press alone.
        const bool isShortcut = c.modifiers == command;
        if (isShortcut) {
            EXPECT_EQ(shortcutOverride.isAccepted(), c.handled) << c.name;
        }
        EXPECT_EQ(press.isAccepted(), c.handled) << c.name;
        EXPECT_EQ(m_zooms, c.zooms) << c.name;
        EXPECT_EQ(m_resetZoomCalls, c.resetZooms) << c.name;
        EXPECT_EQ(m_clearCalls, c.clears) << c.name;
        EXPECT_EQ(m_inputs, c.inputs) << c.name;
    }
}

TEST_F(Canvas, PasteConvertsLineEndsAndBracketsWhenAsked) {
    // A CRLF pair and a lone LF each become one CR, and a bracketed payload is wrapped in ESC
    // [200~ and ESC [201~.
    EXPECT_EQ(TerminalCanvasWidget::pastePayload("a\r\nb\nc", false), "a\rb\rc");
    EXPECT_EQ(TerminalCanvasWidget::pastePayload("a\r\nb\nc", true), "\x1b[200~a\rb\rc\x1b[201~");
    // The first CR stays, the CRLF after it collapses to one CR and the last LF becomes another:
    // four characters in, three CRs out.
    EXPECT_EQ(TerminalCanvasWidget::pastePayload("\r\r\n\n", false), "\r\r\r");
    // Text outside ASCII passes through and comes back as its UTF-8 bytes.
    EXPECT_EQ(TerminalCanvasWidget::pastePayload(QString::fromUtf8("ünï\ncode"), false),
              "ünï\rcode");

    showFocused();
    const auto paste = [this] { key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier); };
    QGuiApplication::clipboard()->setText("a\r\nb\nc");
    paste();
    // Bracketed paste mode on, so only the second of the two identical pastes is wrapped.
    feed("\x1b[?2004h");
    paste();
    QGuiApplication::clipboard()->clear();
    paste(); // an empty clipboard sends nothing
    EXPECT_EQ(m_inputs, (std::vector<std::string>{"a\rb\rc", "\x1b[200~a\rb\rc\x1b[201~"}));
}

TEST_F(Canvas, HugeAndBinaryPasteArrivesInOnePiece) {
    showFocused();
    // 4 MiB of x with a NUL and an ESC near the start; each of these characters is one byte in
    // UTF-8, so bytes sent must equal characters.
    QString text(4 * 1024 * 1024, QLatin1Char('x'));
    text[10] = QChar(0);
    text[11] = QChar(0x1b);
    QGuiApplication::clipboard()->setText(text);
    key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // The whole clipboard must leave as a single input, not in chunks.
    ASSERT_EQ(m_inputs.size(), 1u);
    // The equal size shows the NUL and ESC were not dropped and no character was widened.
    EXPECT_EQ(m_inputs[0].size(), std::size_t(4 * 1024 * 1024));
}

TEST_F(Canvas, CopiesATwoLineSelectionWithoutTrailingSpaces) {
    showFocused();
    feed("hello world   \r\nsecond line");
    QGuiApplication::clipboard()->setText("before");
    // Nothing selected: the shortcut is not consumed and the clipboard stays.
    EXPECT_FALSE(m_canvas.copySelectionToClipboard());

    // Line indexes count the scrollback first, so the screen's top row has the index equal to the
    // scrollback's line count.
    const int first = m_canvas.snapshot().scrollback().size();
    // Column 6 is the w of world.
    mouse(QEvent::MouseButtonPress, cellCentre(0, 6));
    EXPECT_FALSE(m_canvas.selection().has_value()); // a click alone selects nothing
    mouse(QEvent::MouseMove, cellCentre(1, 5));
    const auto selection = m_canvas.selection();
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(selection->first.lineIndex, first);
    // The drag ends on row 1, column 5: the d of second.
    EXPECT_EQ(selection->second.col, 5);

    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // Row 0 from column 6 gives world without its trailing spaces, row 1 up to and including
    // column 5 gives second, and the two are joined with LF.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "world\nsecond");
    EXPECT_TRUE(m_canvas.selection().has_value()); // copying keeps the selection

    // Dragging backwards orders the ends; trailing spaces of the first line are dropped.
    mouse(QEvent::MouseButtonPress, cellCentre(1, 2));
    // Pressed at row 1, column 2 and dragged up to row 0, column 8; once ordered, the copy runs
    // from the r of world to the c of second.
    mouse(QEvent::MouseMove, cellCentre(0, 8));
    ASSERT_TRUE(m_canvas.copySelectionToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "rld\nsec");

    key(Qt::Key_A, Qt::NoModifier, "a"); // a key that produces input clears the selection
    EXPECT_FALSE(m_canvas.selection().has_value());
}

TEST_F(Canvas, DoubleClickSelectsTheWord) {
    showFocused();
    // The tab leaves blank cells between beta and gamma, so those two are not joined the way the
    // single space joins alpha and beta below.
    feed("alpha beta\tgamma  delta");
    // Column 7 falls inside beta, which spans columns 6 to 9.
    mouse(QEvent::MouseButtonDblClick, cellCentre(0, 7));
    ASSERT_TRUE(m_canvas.copySelectionToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta");
    // The double click also made the canvas call the fixture's focus callback.
    EXPECT_EQ(m_focusCalls >= 1, true);

    // A single space between two words joins them with the space.
    mouse(QEvent::MouseButtonDblClick, cellCentre(0, 5));
    ASSERT_TRUE(m_canvas.copySelectionToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "alpha beta");

    // A column outside the row keeps the previous selection.
    const int line = m_canvas.snapshot().scrollback().size();
    // Column 500 lies past the end of the row, so no word is found there.
    m_canvas.selectWord(line, 500);
    ASSERT_TRUE(m_canvas.copySelectionToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "alpha beta");
}

TEST_F(Canvas, ShiftPageUpScrollsBackAPageAndInputReturnsToTheBottom) {
    showFocused();
    fillScrollback(100);
    ASSERT_EQ(m_canvas.snapshot().scrollback().size(), 100);
    // One page on the fixture's grid is 22 lines.
    key(Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 22);
    // Five more pages would reach 132 lines, but the offset stops at the 100 lines of scrollback.
    for (int i = 0; i < 5; ++i) {
        key(Qt::Key_PageUp, Qt::ShiftModifier);
    }
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 100);
    key(Qt::Key_PageDown, Qt::ShiftModifier);
    // One page down from the top: 100 - 22 = 78.
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 78);
    // Scrolling keys are handled by the canvas and send nothing to the shell.
    EXPECT_TRUE(m_inputs.empty());

    // New output keeps the view on the same text; fewer scrollback rows clamp the offset.
    feed("more\r\n");
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 78);

    // A key that types input brings the view back to the bottom.
    key(Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 0);

    // On the alternate screen the application gets the key.
    feed("\x1b[?1049h");
    // The alternate screen has no local scrollback, so the key goes to the program as CSI 5 ~ and
    // the offset stays at zero.
    key(Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 0);
    EXPECT_EQ(m_inputs.back(), "\x1b[5~");
}

TEST_F(Canvas, WheelScrollsThePrimaryScreenAndSendsCursorKeysOnTheAlternateOne) {
    showFocused();
    fillScrollback(100);
    // Sends a wheel event at row 3, column 3 with the given pixel and angle deltas; a positive y
    // scrolls back into history.
    const auto wheel = [this](QPoint pixels, QPoint angle) {
        QWheelEvent event(cellCentre(3, 3), m_canvas.mapToGlobal(cellCentre(3, 3)), pixels, angle,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&m_canvas, &event);
    };
    // One notch is an angle of 120 and scrolls three lines.
    wheel({}, {0, 120});
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 3);
    // Two notches down would be six lines, but 3 - 6 stops at the bottom, zero.
    wheel({}, {0, -240});
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 0);
    wheel({}, {0, -120}); // never below the bottom
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 0);
    // One line per step of pixels: with 17-pixel cells the step is 10.2, and int(40.8) alone would
    // give 40 pixels, three lines, so one pixel is added to reach four.
    const double step = std::max(m_canvas.cellHeight() * 0.6, 6.0);
    // The pixel delta wins over the one-unit angle that comes with it.
    wheel({0, int(step * 4 + 1)}, {0, 1}); // a touchpad's precise delta
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 4);

    feed("\x1b[?1049h");
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 0); // the alternate screen resets the offset
    wheel({}, {0, 120});
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 0);
    // Without mouse tracking a notch is three cursor keys, in the program's cursor-key mode.
    ASSERT_EQ(m_inputs.size(), 1u);
    EXPECT_EQ(m_inputs.back(), "\x1b[A\x1b[A\x1b[A");
    // In application cursor mode a downward notch sends ESC O B three times.
    feed("\x1b[?1h");
    wheel({}, {0, -120});
    EXPECT_EQ(m_inputs.back(), "\x1bOB\x1bOB\x1bOB");
}

TEST_F(Canvas, ReportsTheGridSizeOnlyWhenItChanges) {
    // The pair is rows, then columns: 800 by 600 pixels in 8.4 by 17 cells give 34 rows of 92
    // columns.
    EXPECT_EQ(TerminalCanvasWidget::gridSizeFor(800, 600, 8.4, 17), std::pair(34, 92));
    // An area 40 pixels wide or 40 high yields no size.
    EXPECT_EQ(TerminalCanvasWidget::gridSizeFor(40, 600, 8.4, 17), std::nullopt);
    EXPECT_EQ(TerminalCanvasWidget::gridSizeFor(600, 40, 8.4, 17), std::nullopt);
    // A 60 by 50 area still yields a grid of 2 rows and 10 columns.
    EXPECT_EQ(TerminalCanvasWidget::gridSizeFor(60, 50, 8.4, 17), std::pair(2, 10));

    showFocused();
    const auto expected =
        TerminalCanvasWidget::gridSizeFor(800, 600, m_canvas.cellWidth(), m_canvas.cellHeight());
    // Showing the canvas sent a report equal to the size computed the same way.
    ASSERT_FALSE(m_resizes.empty());
    EXPECT_EQ(m_resizes.back(), *expected);
    const std::size_t reports = m_resizes.size();
    // One pixel more each way keeps the same grid, so no new report.
    m_canvas.resize(801, 601);
    EXPECT_EQ(m_resizes.size(), reports);
    // Too narrow for any grid: no size and no report.
    m_canvas.resize(40, 300);
    EXPECT_EQ(m_resizes.size(), reports);
    // A real change of grid reports once.
    m_canvas.resize(400, 300);
    EXPECT_EQ(m_resizes.size(), reports + 1);

    // Another pane forces the next report even for the same size.
    m_paneID = TermUUID::generate();
    apply();
    // 301 pixels high gives the same grid as 300, so only the new pane makes this report go out.
    m_canvas.resize(400, 301);
    EXPECT_EQ(m_resizes.size(), reports + 2);

    // A font change under 0.05 point changes nothing; a whole point rebuilds and reports.
    const double width = m_canvas.cellWidth();
    m_fontSize = 13.04;
    apply();
    EXPECT_EQ(m_canvas.cellWidth(), width);
    // Point size 20 widens the cells, which changes the grid and brings exactly one more report.
    m_fontSize = 20;
    apply();
    EXPECT_GT(m_canvas.cellWidth(), width);
    EXPECT_EQ(m_resizes.size(), reports + 3);
}

TEST_F(Canvas, ActiveSearchHitIsCentred) {
    // 1000 lines of history on 24 rows: hit on line 200 puts line 188 at the top.
    fillScrollback(976);
    ASSERT_EQ(m_canvas.snapshot().totalLineCount(), 1000);
    for (int i = 0; i < 5; ++i) {
        m_matches.push_back(TerminalSearchMatch{i == 3 ? 200 : i * 10, 0, 4, "line"});
    }
    m_activeMatch = 3;
    apply();
    EXPECT_EQ(m_canvas.scrollOffsetLines(), (1000 - 24) - 188);
}

void sendMouse(QWidget& widget, QEvent::Type type, QPointF point, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // After a release no button is held; a press and a move keep it held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, point, widget.mapToGlobal(point),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
    QApplication::sendEvent(&widget, &event);
}

TEST_F(Canvas, InputMethodTextIsTypedAndItsPreeditShowsAtTheCursor) {
    fillScrollback(40);
    showFocused();
    // Scrolled back first so the commit below can show typing returns to the bottom.
    key(Qt::Key_PageUp, Qt::ShiftModifier);
    ASSERT_GT(m_canvas.scrollOffsetLines(), 0);

    // Preedit text with no commit: a composition still under way.
    QInputMethodEvent composing(QStringLiteral("\u00b4"), {});
    QApplication::sendEvent(&m_canvas, &composing);
    EXPECT_TRUE(m_inputs.empty()) << "text being composed is not sent";
    EXPECT_EQ(m_canvas.preeditText(), QStringLiteral("\u00b4"));

    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("\u00e9"));
    QApplication::sendEvent(&m_canvas, &committed);
    // The committed é reaches the shell as its UTF-8 bytes.
    EXPECT_EQ(m_inputs, (std::vector<std::string>{"\u00e9"}));
    EXPECT_TRUE(m_canvas.preeditText().isEmpty());
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 0) << "typing returns to the bottom";
    EXPECT_TRUE(m_canvas.testAttribute(Qt::WA_InputMethodEnabled));
    const QWidget& widget = m_canvas;
    // The input-method rectangle starts at the cursor cell: padding plus column times cell width
    // across, padding plus row times cell height down, each cut to whole pixels.
    EXPECT_EQ(widget.inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft(),
              QPoint(int(TerminalCanvasWidget::kHorizontalPadding +
                         m_emulator.snapshot().cursorCol() * m_canvas.cellWidth()),
                     int(TerminalCanvasWidget::kVerticalPadding +
                         m_emulator.snapshot().cursorRow() * m_canvas.cellHeight())));
}

TEST_F(Canvas, MouseReportsEncodeButtonsModifiersAndPositions) {
    namespace mr = TerminalMouseReport;
    using K = mr::Kind;
    // expected is the report's bytes, or nullopt where the tracking mode does not report the
    // event.
    struct Case {
        const char* name;
        mr::Tracking tracking;
        mr::Encoding encoding;
        K kind;
        int button;
        Qt::KeyboardModifiers modifiers;
        std::optional<std::string> expected;
    };
    // SGR writes ESC [< then button, column and row in decimal, ending in M for a press and m for
    // a release; in the xterm scheme Ctrl adds 16 and Alt 8 to the middle button's 1, making 25,
    // wheel down is 65, and motion adds 32, so a left drag is 32 and buttonless motion 35.
    const Case cases[] = {
        {"SGR press",
         mr::Tracking::normal,
         mr::Encoding::sgr,
         K::press,
         mr::kLeft,
         {},
         "\x1b[<0;5;3M"},
        {"SGR release names the button",
         mr::Tracking::normal,
         mr::Encoding::sgr,
         K::release,
         mr::kRight,
         {},
         "\x1b[<2;5;3m"},
        {"SGR with Ctrl and Alt", mr::Tracking::normal, mr::Encoding::sgr, K::press, mr::kMiddle,
         Qt::ControlModifier | Qt::AltModifier, "\x1b[<25;5;3M"},
        {"SGR wheel down",
         mr::Tracking::normal,
         mr::Encoding::sgr,
         K::press,
         mr::kWheelDown,
         {},
         "\x1b[<65;5;3M"},
        {"classic press",
         mr::Tracking::normal,
         mr::Encoding::classic,
         K::press,
         mr::kLeft,
         {},
         std::string("\x1b[M") + char(32) + char(37) + char(35)},
        {"classic release is button 3",
         mr::Tracking::normal,
         mr::Encoding::classic,
         K::release,
         mr::kLeft,
         {},
         std::string("\x1b[M") + char(35) + char(37) + char(35)},
        {"urxvt press",
         mr::Tracking::normal,
         mr::Encoding::urxvt,
         K::press,
         mr::kLeft,
         {},
         "\x1b[32;5;3M"},
        {"drag with 1002",
         mr::Tracking::buttonEvent,
         mr::Encoding::sgr,
         K::motion,
         mr::kLeft,
         {},
         "\x1b[<32;5;3M"},
        {"no motion without a button under 1002",
         mr::Tracking::buttonEvent,
         mr::Encoding::sgr,
         K::motion,
         mr::kNoButton,
         {},
         std::nullopt},
        {"motion without a button under 1003",
         mr::Tracking::anyEvent,
         mr::Encoding::sgr,
         K::motion,
         mr::kNoButton,
         {},
         "\x1b[<35;5;3M"},
        {"no motion under 1000",
         mr::Tracking::normal,
         mr::Encoding::sgr,
         K::motion,
         mr::kLeft,
         {},
         std::nullopt},
        {"mode 9 has no releases",
         mr::Tracking::x10,
         mr::Encoding::sgr,
         K::release,
         mr::kLeft,
         {},
         std::nullopt},
        {"mode 9 has no modifiers", mr::Tracking::x10, mr::Encoding::sgr, K::press, mr::kLeft,
         Qt::ControlModifier, "\x1b[<0;5;3M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reports column 4, row 2 counted from zero, sent as 5 and 3; the classic form
        // sends each as one byte of 32 plus the value, so 37 and 35, and column 223 would need 32
        // + 224 = 256, which no byte holds.
        EXPECT_EQ(mr::encode(c.tracking, c.encoding, c.kind, c.button, c.modifiers, 4, 2),
                  c.expected);
    }
    // The classic form cannot carry a column past 223.
    EXPECT_EQ(
        mr::encode(mr::Tracking::normal, mr::Encoding::classic, K::press, mr::kLeft, {}, 223, 0),
        std::nullopt);
    // SGR writes numbers in decimal, so the same press at column 300 still encodes.
    EXPECT_TRUE(
        mr::encode(mr::Tracking::normal, mr::Encoding::sgr, K::press, mr::kLeft, {}, 300, 0));
}

TEST_F(Canvas, ClicksAndTheWheelGoToAProgramThatTracksTheMouseUnlessShiftIsHeld) {
    showFocused();
    // Alternate screen, click tracking (1000) and SGR encoding (1006) on, then text on the first
    // row.
    feed("\x1b[?1049h\x1b[?1000h\x1b[?1006hhello world");
    const QPointF at = cellCentre(2, 4);
    // Press and release at row 2, column 4 both go to the program as 5;3, and the upward notch as
    // button 64.
    sendMouse(m_canvas, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(m_canvas, QEvent::MouseButtonRelease, at, Qt::LeftButton);
    QWheelEvent wheel(at, m_canvas.mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&m_canvas, &wheel);
    EXPECT_EQ(m_inputs,
              (std::vector<std::string>{"\x1b[<0;5;3M", "\x1b[<0;5;3m", "\x1b[<64;5;3M"}));
    EXPECT_FALSE(m_canvas.selection());

    // Shift selects locally and sends nothing.
    m_inputs.clear();
    // With Shift held the canvas selects instead of reporting; the drag from column 0 to 4 covers
    // hello.
    sendMouse(m_canvas, QEvent::MouseButtonPress, cellCentre(0, 0), Qt::LeftButton,
              Qt::ShiftModifier);
    mouse(QEvent::MouseMove, cellCentre(0, 4));
    // A move carrying Shift and the held left button, as a real drag would.
    QMouseEvent shiftMove(QEvent::MouseMove, cellCentre(0, 4),
                          m_canvas.mapToGlobal(cellCentre(0, 4)), Qt::NoButton, Qt::LeftButton,
                          Qt::ShiftModifier);
    QApplication::sendEvent(&m_canvas, &shiftMove);
    sendMouse(m_canvas, QEvent::MouseButtonRelease, cellCentre(0, 4), Qt::LeftButton,
              Qt::ShiftModifier);
    EXPECT_TRUE(m_inputs.empty());
    EXPECT_EQ(m_canvas.selectedText(), QStringLiteral("hello"));

    // Tracking off again: the click selects, the wheel on the alternate screen sends keys.
    feed("\x1b[?1000l");
    sendMouse(m_canvas, QEvent::MouseButtonPress, at, Qt::LeftButton);
    EXPECT_TRUE(m_inputs.empty());
}

TEST_F(Canvas, FocusChangesAreReportedWhenTheProgramAsks) {
    showFocused();
    // Without mode 1004, losing focus sends nothing.
    m_canvas.clearFocus();
    EXPECT_TRUE(m_inputs.empty());
    feed("\x1b[?1004h");
    m_canvas.setFocus();
    m_canvas.clearFocus();
    EXPECT_EQ(m_inputs, (std::vector<std::string>{"\x1b[I", "\x1b[O"}));
}

TEST_F(Canvas, MiddleClickPastesTheSelectionAndPasteReturnsToTheBottom) {
    fillScrollback(40);
    showFocused();
    key(Qt::Key_PageUp, Qt::ShiftModifier);
    ASSERT_GT(m_canvas.scrollOffsetLines(), 0);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Where the platform has no primary selection (offscreen), the clipboard stands in.
    const QClipboard::Mode mode =
        clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard;
    clipboard->setText(QStringLiteral("ls -l\n"), mode);
    // Bracketed paste on, so the middle-click paste is wrapped and its LF becomes CR.
    feed("\x1b[?2004h");
    // The middle button pastes the selection once and brings the view back to the bottom.
    sendMouse(m_canvas, QEvent::MouseButtonPress, cellCentre(3, 3), Qt::MiddleButton);
    sendMouse(m_canvas, QEvent::MouseButtonRelease, cellCentre(3, 3), Qt::MiddleButton);
    EXPECT_EQ(m_inputs, (std::vector<std::string>{"\x1b[200~ls -l\r\x1b[201~"}));
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 0);

    key(Qt::Key_PageUp, Qt::ShiftModifier);
    clipboard->setText(QStringLiteral("x"), QClipboard::Clipboard);
    // A Ctrl+Shift+V paste from the clipboard also returns to the bottom.
    key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_canvas.scrollOffsetLines(), 0);
}

TEST_F(Canvas, TripleClickSelectsTheWholeLine) {
    showFocused();
    feed("first line\r\nsecond line here  \r\nthird");
    // Column 8 is inside line, which spans columns 7 to 10 of the second row.
    const QPointF at = cellCentre(1, 8);
    mouse(QEvent::MouseButtonPress, at);
    // A press and then a double-click event, as Qt delivers the second click of a pair, select the
    // word.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, m_canvas.mapToGlobal(at),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&m_canvas, &doubleClick);
    EXPECT_EQ(m_canvas.selectedText(), QStringLiteral("line"));
    // A third press within the double-click interval selects the whole line, its trailing spaces
    // dropped.
    mouse(QEvent::MouseButtonPress, at);
    EXPECT_EQ(m_canvas.selectedText(), QStringLiteral("second line here"));
    // A later single click starts a new selection.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    mouse(QEvent::MouseButtonPress, at);
    EXPECT_FALSE(m_canvas.selection());
}

} // namespace
} // namespace vornterm::testing
