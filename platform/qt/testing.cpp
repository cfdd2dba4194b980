// The testing interface for windows: pels, real input and the event pump.
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <memory>

#include "platform/doscalls.h"
#include "platform/qt/win_internal.h"
#include "platform/testing.h"

namespace {

// Where a device pel of a client lies in its top-level window, in logical
// coordinates (the pel's centre).
QPointF windowPosition(HWND hwnd, LONG x, LONG y) {
    QWidget* widget = hwnd->widget;
    // Device pels become logical coordinates by dividing by the ratio and flipping y: with height
    // 200 and ratio 2, pel (10, 0) lies at (5.25, 99.75) in the widget.
    const double ratio = devicePixelRatioOf(widget);
    const double height = hwnd->surface.image.height();
    const QPointF local((x + 0.5) / ratio, (height - 1 - y + 0.5) / ratio);
    // The widget's origin inside its top-level window is added, since events go to that window.
    return QPointF(widget->mapTo(widget->window(), QPoint(0, 0))) + local;
}

QWindow* windowHandleOf(HWND hwnd) {
    QWidget* top = hwnd->widget->window();
    // winId makes the top-level widget native, so windowHandle is not null afterwards.
    top->winId();
    return top->windowHandle();
}

// A window of its own that can take the focus away from the program's.
QWidget* focusThief() {
    // Made on the first call and reused by every later one.
    static QWidget* thief = nullptr;
    if (!thief) {
        thief = new QWidget;
        thief->setWindowTitle("focus elsewhere");
        thief->setFocusPolicy(Qt::StrongFocus);
        thief->resize(50, 50);
    }
    return thief;
}

void activate(QWidget* top) {
    top->show();
    top->raise();
    top->activateWindow();
    // Sets Qt's active window directly as well, without waiting for the window system to grant the
    // activation request.
    QApplication::setActiveWindow(top);
}

}  // namespace

ULONG TestQueryWindowPel(HWND hwnd, LONG x, LONG y) {
    // A stale handle, like a point outside the image, reads as 0.
    if (!isLiveWindow(hwnd)) return 0;
    DosEnterCritSec();
    const QImage& image = hwnd->surface.image;
    ULONG rgb = 0;
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        rgb = image.pixel(x, image.height() - 1 - y) & 0xffffffu;
    DosExitCritSec();
    return rgb;
}

SIZEL TestQueryWindowSurfaceSize(HWND hwnd) {
    if (!isLiveWindow(hwnd)) return SIZEL{0, 0};
    DosEnterCritSec();
    // Read under the critical section because resizeSurface swaps the image under it.
    const SIZEL size{hwnd->surface.image.width(), hwnd->surface.image.height()};
    DosExitCritSec();
    return size;
}

void TestMouse(HWND hwnd, TestMouseAction action, int button, LONG x, LONG y) {
    if (!isLiveWindow(hwnd) || !hwnd->widget) return;
    QWindow* window = windowHandleOf(hwnd);
    const QPointF centre = windowPosition(hwnd, x, y);
    // Button 2 is the right button; any other value means the left one.
    const Qt::MouseButton qtButton = button == 2 ? Qt::RightButton : Qt::LeftButton;
    if (devicePixelRatioOf(hwnd->widget) != 1.0) {
        // Qt Test places the mouse on whole logical pixels, which miss every
        // other device pel of a scaled screen; the window system delivers
        // the fractions, and so does this.
        static Qt::MouseButtons held;
        // held is static, so a move sent after a press still reports the pressed button in its
        // button state, until a release clears it.
        const auto send = [&](QEvent::Type type, Qt::MouseButton changed) {
            if (type == QEvent::MouseButtonPress) held |= changed;
            if (type == QEvent::MouseButtonRelease) held &= ~changed;
            // The event goes to the top-level QWindow, so its local and window positions are both
            // the centre; the global position comes from mapToGlobal.
            QMouseEvent event(type, centre, centre, window->mapToGlobal(centre), changed, held, Qt::NoModifier);
            QApplication::sendEvent(window, &event);
        };
        switch (action) {
        case TEST_PRESS: send(QEvent::MouseButtonPress, qtButton); break;
        case TEST_RELEASE: send(QEvent::MouseButtonRelease, qtButton); break;
        case TEST_MOVE: send(QEvent::MouseMove, Qt::NoButton); break;
        case TEST_CLICK:
            send(QEvent::MouseButtonPress, qtButton);
            send(QEvent::MouseButtonRelease, qtButton);
            break;
        }
        // Events are processed before returning so the test sees the effects of the input.
        QApplication::processEvents();
        return;
    }
    // The pel's centre is floored to a whole logical pixel: 5.5 becomes 5.
    const QPoint position(static_cast<int>(std::floor(centre.x())), static_cast<int>(std::floor(centre.y())));
    switch (action) {
    case TEST_PRESS: QTest::mousePress(window, qtButton, Qt::NoModifier, position); break;
    case TEST_RELEASE: QTest::mouseRelease(window, qtButton, Qt::NoModifier, position); break;
    case TEST_MOVE: QTest::mouseMove(window, position); break;
    case TEST_CLICK: QTest::mouseClick(window, qtButton, Qt::NoModifier, position); break;
    }
    QApplication::processEvents();
}

void TestKey(HWND hwnd, int qtKey, int qtModifiers, const char* text) {
    if (!isLiveWindow(hwnd) || !hwnd->widget) return;
    QWindow* window = windowHandleOf(hwnd);
    const auto key = static_cast<Qt::Key>(qtKey);
    const auto modifiers = static_cast<Qt::KeyboardModifiers>(qtModifiers);
    // Given text wins; otherwise the key's ASCII character, or no text for a key without one.
    const QString typed = text ? QString::fromUtf8(text) : QTest::keyToAscii(key) ? QString(QChar::fromLatin1(QTest::keyToAscii(key))) : QString();
    QTest::sendKeyEvent(QTest::Click, window, key, typed, modifiers);
    QApplication::processEvents();
}

bool TestPointerShownOver(HWND hwnd, HPOINTER pointer) {
    if (!isLiveWindow(hwnd) || !hwnd->widget) return false;
    const QCursor* global = QGuiApplication::overrideCursor();
    // An application-wide override cursor is the one shown, ahead of the widget's own.
    const QCursor shown = global ? *global : hwnd->widget->cursor();
    const QCursor wanted = cursorOfPointer(pointer);
    if (shown.shape() != wanted.shape()) return false;
    // Bitmap cursors match only with the same pixmap, by cache key, and the same hot spot; any
    // other shape matches by shape alone.
    return shown.shape() != Qt::BitmapCursor ||
           (shown.pixmap().cacheKey() == wanted.pixmap().cacheKey() && shown.hotSpot() == wanted.hotSpot());
}

// The window is not used: the focus always goes to the one shared thief window.
void TestFocusAway(HWND) {
    activate(focusThief());
    focusThief()->setFocus(Qt::ActiveWindowFocusReason);
    QApplication::processEvents();
}

void TestFocusBack(HWND hwnd) {
    if (!isLiveWindow(hwnd) || !hwnd->widget) return;
    activate(hwnd->widget->window());
    hwnd->widget->setFocus(Qt::ActiveWindowFocusReason);
    QApplication::processEvents();
}

void TestResizeClient(HWND client, LONG cx, LONG cy) {
    if (!isLiveWindow(client) || !client->widget) return;
    QWidget* top = client->widget->window();
    const double ratio = devicePixelRatioOf(client->widget);
    // Whatever the top level adds around the client, in logical pixels, is kept: for a client of
    // 300 by 200 pels at ratio 1.5 the client part becomes 200 by 133 logical pixels plus that
    // extra.
    const QSize extra = top->size() - client->widget->size();
    top->resize(static_cast<int>(cx / ratio) + extra.width(), static_cast<int>(cy / ratio) + extra.height());
    QApplication::processEvents();
}

void TestCloseFrame(HWND frame) {
    if (!isLiveWindow(frame) || !frame->widget) return;
    frame->widget->close();
    QApplication::processEvents();
}

void TestDestroyFrameWindow(HWND frame) {
    if (!isLiveWindow(frame) || !frame->widget) return;
    // Destroys the native window of the top level, where TestCloseFrame asks the widget to close.
    windowHandleOf(frame)->destroy();
    QApplication::processEvents();
}

bool TestPumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is checked first, so one already true returns at once without pumping; each
    // round pumps for at most 5 ms.
    while (!condition()) {
        // The time runs out only after a failed check, so a condition met on the last round still
        // counts.
        if (timer.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void TestPumpEvents() {
    // Posted events are delivered first, then anything they leave pending is processed.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

RECTL TestQueryMenuTitleRect(HWND frame, USHORT submenuId) {
    const HWND menu = WinWindowFromID(frame, FID_MENU);
    auto* bar = menu ? qobject_cast<QMenuBar*>(menu->widget.data()) : nullptr;
    if (!bar) return RECTL{0, 0, 0, 0};
    auto found = menu->menuItems.find(submenuId);
    if (found == menu->menuItems.end()) return RECTL{0, 0, 0, 0};
    // The title's geometry comes from the menu bar action stored for the submenu id; an id the bar
    // doesn't have yields an empty rectangle.
    const QRect title = bar->actionGeometry(found->second);
    if (title.isEmpty()) return RECTL{0, 0, 0, 0};
    const double ratio = devicePixelRatioOf(bar);
    const auto pels = [ratio](int logical) { return static_cast<LONG>(std::lround(logical * ratio)); };
    const LONG height = pels(bar->height());
    // QRect right and bottom are inclusive, so one is added for the far edge; y is flipped against
    // the bar height: with height 60 pels and a title from 0 to 29 logical at ratio 2, the title
    // spans 0 to 60.
    return RECTL{pels(title.left()), height - pels(title.bottom() + 1), pels(title.right() + 1),
                 height - pels(title.top())};
}

std::string TestQueryStatusText(HWND frame, ULONG part) { return statusFullText(frame, part).toStdString(); }

TestStatusPart TestQueryStatusPart(HWND frame, ULONG part) {
    const QLabel* label = statusPartOf(frame, part);
    if (!label || !isLiveWindow(frame)) return {};
    const QWidget* window = frame->widget.data();
    const QPoint topLeft = label->mapTo(window, QPoint(0, 0));
    // The label's rectangle is given in the frame widget's logical pixels with y counted from the
    // frame's bottom; no device pixel ratio is applied.
    const LONG height = window->height();
    return TestStatusPart{label->text().toStdString(),
                          RECTL{topLeft.x(), height - topLeft.y() - label->height(), topLeft.x() + label->width(),
                                height - topLeft.y()},
                          QFontMetrics(label->font()).horizontalAdvance(label->text())};
}
