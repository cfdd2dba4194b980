// Window classes, standard frames and their clients, and the window queries.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/doscalls.h"
#include "platform/qt/dlg_internal.h"
#include "platform/qt/win_internal.h"

namespace {

struct WindowClass {
    PFNWP proc;
    ULONG style;
};
std::map<std::string, WindowClass> classes;

// Presentation spaces handed out by WinBeginPaint, so WinEndPaint can validate
// their window. Used on the GUI thread only.
std::map<HPS, HWND> paintSpaces;

ULONG keyFlags(Qt::KeyboardModifiers modifiers) {
    ULONG fs = 0;
    if (modifiers & Qt::ShiftModifier) fs |= KC_SHIFT;
    if (modifiers & Qt::ControlModifier) fs |= KC_CTRL;
    if (modifiers & Qt::AltModifier) fs |= KC_ALT;
    return fs;
}

// DestroyNotify of the core X protocol: the event's code, and where the
// destroyed window stands in it. Qt passes the event on to the widget but
// does nothing about a top-level window that another client destroyed.
constexpr quint8 X_DESTROY_NOTIFY = 17;
struct XDestroyNotify {
    quint8 responseType;  // the code; the top bit marks a sent event
    quint8 pad;
    quint16 sequence;
    quint32 event;
    quint32 window;
};

// The layer's own message to a frame whose window the window system has
// destroyed. It comes through the program's message loop, where no modal
// loop is left that could still use the frame or a child of its widget.
constexpr ULONG WM_WINDOWLOST = 0x0FF0;

// Ends every modal loop, so that the program's own loop comes round again:
// the dialogs as if cancelled, the message boxes unanswered.
void endModalLoops() {
    for (HWND dialog : std::vector<HWND>(openDialogs())) WinDismissDlg(dialog, DID_CANCEL);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible() && dialog->isModal()) dialog->done(QDialog::Rejected);
    }
}

class FrameWidget : public QMainWindow {
public:
    explicit FrameWidget(HWND frame) : frame_(frame) {}

protected:
    // The window manager's close button is the system menu's Close.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (isLiveWindow(frame_)) WinSendMsg(frame_, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    }

    // The platform window goes away under a live frame only when something
    // other than WinDestroyWindow destroys it: the frame's own destruction
    // unregisters it first.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            windowLost();
        return QMainWindow::event(event);
    }

    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override {
        if (eventType == "xcb_generic_event_t") {
            const auto* notify = static_cast<const XDestroyNotify*>(message);
            if ((notify->responseType & 0x7f) == X_DESTROY_NOTIFY && notify->window == internalWinId())
                windowLost();
        }
        return QMainWindow::nativeEvent(eventType, message, result);
    }

private:
    // A frame without its window can neither be shown nor ask anything
    // again. Modal loops end once the window system's event has been dealt
    // with; the frame itself goes from the program's loop (WM_WINDOWLOST).
    void windowLost() {
        if (!isLiveWindow(frame_)) return;
        WinPostMsg(frame_, WM_WINDOWLOST, MPVOID, MPVOID);
        QTimer::singleShot(0, this, endModalLoops);
    }

    HWND frame_;
};

class ClientWidget : public QWidget {
public:
    explicit ClientWidget(HWND client) : client_(client) {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    // Qt's own expose events are served from the retained image. Inside the
    // critical section the exposed pels are only copied to a buffer of the
    // widget's own, so that another thread drawing into the surface waits for
    // that copy, not for the whole composition.
    void paintEvent(QPaintEvent* event) override {
        const double ratio = devicePixelRatioOf(this);
        const QRect area = event->rect();
        const QRect pels = QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio)
                               .toAlignedRect();
        DosEnterCritSec();
        const Surface& surface = client_->surface;
        if (front_.size() != QSize(surface.width, surface.height))
            front_ = surface.pels ? QImage(surface.width, surface.height, QImage::Format_RGB32) : QImage();
        const QRect copied = pels.intersected(QRect(0, 0, surface.width, surface.height));
        for (int row = copied.top(); row <= copied.bottom(); ++row)
            std::memcpy(front_.scanLine(row) + copied.left() * sizeof(QRgb),
                        surface.pels + row * surface.stride + copied.left(), copied.width() * sizeof(QRgb));
        DosExitCritSec();
        QPainter painter(this);
        painter.drawImage(QRectF(area), front_, QRectF(pels));
    }

    void resizeEvent(QResizeEvent*) override { syncClientSize(client_); }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) sendMouse(WM_BUTTON1DOWN, event);
        else if (event->button() == Qt::RightButton) sendMouse(WM_BUTTON2DOWN, event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) sendMouse(WM_BUTTON1DBLCLK, event);
        else if (event->button() == Qt::RightButton) sendMouse(WM_BUTTON2DBLCLK, event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) sendMouse(WM_BUTTON1UP, event);
        else if (event->button() == Qt::RightButton) sendMouse(WM_BUTTON2UP, event);
    }
    void mouseMoveEvent(QMouseEvent* event) override { sendMouse(WM_MOUSEMOVE, event); }

    bool event(QEvent* event) override {
        // Accelerators come before the menu bar's mnemonics, as on the platform.
        if (event->type() == QEvent::ShortcutOverride) {
            USHORT cmd;
            bool system;
            if (matchesAccelerator(frameOf(client_), static_cast<QKeyEvent*>(event), &cmd, &system)) {
                event->accept();
                return true;
            }
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!translateKey(client_, event, true)) QWidget::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (!translateKey(client_, event, false)) QWidget::keyReleaseEvent(event);
    }
    void focusInEvent(QFocusEvent*) override {
        WinSendMsg(client_, WM_SETFOCUS, MPVOID, MPFROMSHORT(TRUE));
    }
    void focusOutEvent(QFocusEvent*) override {
        WinSendMsg(client_, WM_SETFOCUS, MPVOID, MPFROMSHORT(FALSE));
    }

private:
    QImage front_;

    // Positions are device pels from the bottom-left corner; outside the
    // window (negative too) while a button is held or the mouse is captured.
    // The position in the window keeps the fractions of a logical pixel that
    // a scaled screen delivers, where the widget's own position is rounded,
    // so that a click lands on the device pel under the pointer.
    void sendMouse(ULONG msg, QMouseEvent* event) {
        const double ratio = devicePixelRatioOf(this);
        const QPointF local = event->scenePosition() - QPointF(mapTo(window(), QPoint(0, 0)));
        const LONG height = client_->surface.image.height();
        const LONG x = static_cast<LONG>(std::floor(local.x() * ratio));
        const LONG y = height - 1 - static_cast<LONG>(std::floor(local.y() * ratio));
        const MPARAM position = MPFROM2SHORT(x, y);
        client_->lastMousePosition = position;
        noteMouseWindow(client_);
        if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON1DBLCLK) client_->heldButtons |= 1u;
        if (msg == WM_BUTTON2DOWN || msg == WM_BUTTON2DBLCLK) client_->heldButtons |= 2u;
        if (msg == WM_BUTTON1UP) client_->heldButtons &= ~1u;
        if (msg == WM_BUTTON2UP) client_->heldButtons &= ~2u;
        WinSendMsg(client_, msg, position, MPFROM2SHORT(0, keyFlags(event->modifiers())));
    }

    HWND client_;
};

MRESULT frameProc(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND client = WinWindowFromID(frame, FID_CLIENT);
    switch (msg) {
    case WM_COMMAND:
        // Commands from the menu and the accelerators are the client's.
        return client ? WinSendMsg(client, msg, mp1, mp2) : nullptr;
    case WM_SYSCOMMAND:
        if (SHORT1FROMMP(mp1) == SC_CLOSE) {
            if (client) return WinSendMsg(client, WM_CLOSE, MPVOID, MPVOID);
            return WinDefWindowProc(frame, WM_CLOSE, MPVOID, MPVOID);
        }
        if (helpRequestHandler) helpRequestHandler(frame, HelpRequest::SystemCommand, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_CLOSE:
        if (client) return WinSendMsg(client, WM_CLOSE, mp1, mp2);
        return WinDefWindowProc(frame, msg, mp1, mp2);
    case WM_WINDOWLOST:
        // Destroyed as the program would destroy it, so that WM_DESTROY
        // releases what its windows hold; then the program is asked to quit,
        // without the close request, as there is no window to ask from.
        WinDestroyWindow(frame);
        WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
        return nullptr;
    default:
        return WinDefWindowProc(frame, msg, mp1, mp2);
    }
}

// The shell's choice of a first size: a comfortable part of the screen.
QSize shellSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {800, 600};
    const QSize available = screen->availableSize();
    return {std::min(900, available.width() * 3 / 4), std::min(680, available.height() * 3 / 4)};
}

void destroyTree(HWND hwnd) {
    WinSendMsg(hwnd, WM_DESTROY, MPVOID, MPVOID);
    for (HWND child : std::vector<HWND>(hwnd->children)) destroyTree(child);
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    unregisterWindow(hwnd);
}

void deleteTree(HWND hwnd) {
    for (HWND child : hwnd->children) deleteTree(child);
    delete hwnd;
}

}  // namespace

double devicePixelRatioOf(const QWidget* widget) {
    const double ratio = widget ? widget->devicePixelRatioF() : 1.0;
    return ratio > 0 ? ratio : 1.0;
}

HWND frameOf(HWND hwnd) {
    while (hwnd && hwnd != HWND_DESKTOP && hwnd->kind != WindowKind::Frame) hwnd = hwnd->parent;
    return hwnd == HWND_DESKTOP ? NULLHANDLE : hwnd;
}

void syncClientSize(HWND client) {
    if (!client->widget) return;
    const double ratio = devicePixelRatioOf(client->widget);
    const int width = static_cast<int>(std::lround(client->widget->width() * ratio));
    const int height = static_cast<int>(std::lround(client->widget->height() * ratio));
    const QSize old = client->surface.image.size();
    if (old == QSize(width, height) && !client->surface.image.isNull()) return;
    resizeSurface(client->surface, width, height, DEFAULT_PELS_PER_METRE * ratio);
    if (!client->created) return;
    WinSendMsg(client, WM_SIZE, MPFROM2SHORT(old.width(), old.height()), MPFROM2SHORT(width, height));
    invalidateClient(client);
}

void releaseHeldButtons() {
    for (HWND client : liveClientWindows()) {
        for (const auto& [bit, msg] : {std::pair{1u, WM_BUTTON1UP}, std::pair{2u, WM_BUTTON2UP}}) {
            if (!isLiveWindow(client) || !(client->heldButtons & bit)) continue;
            client->heldButtons &= ~bit;
            WinSendMsg(client, msg, client->lastMousePosition, MPFROM2SHORT(0, 0));
        }
    }
}

void invalidateClient(HWND client) {
    client->invalid = true;
    if (client->paintQueued || !client->widget) return;
    client->paintQueued = true;
    QTimer::singleShot(0, client->widget, [client] {
        if (!isLiveWindow(client)) return;
        client->paintQueued = false;
        if (!client->invalid) return;
        WinSendMsg(client, WM_PAINT, MPVOID, MPVOID);
        // A procedure that did not paint must not be asked again and again.
        client->invalid = false;
    });
}

BOOL WinRegisterClass(HAB, PCSZ className, PFNWP windowProc, ULONG classStyle, ULONG) {
    if (!className || !windowProc) return FALSE;
    classes[className] = WindowClass{windowProc, classStyle};
    return TRUE;
}

HWND WinCreateStdWindow(HWND, ULONG frameStyle, ULONG* frameFlags, PCSZ clientClass, PCSZ title,
                        ULONG clientStyle, HMODULE module, ULONG resourceId, HWND* client) {
    const ULONG flags = frameFlags ? *frameFlags : 0;
    const ResourceModule& resources = moduleOrProgram(module);
    if (client) *client = NULLHANDLE;

    auto* frame = new WindowRec;
    frame->kind = WindowKind::Frame;
    frame->className = "#1";
    frame->proc = frameProc;
    frame->style = frameStyle;
    frame->id = static_cast<USHORT>(resourceId);
    frame->parent = HWND_DESKTOP;
    frame->text = title ? title : "";
    auto* widget = new FrameWidget(frame);
    frame->widget = widget;
    widget->setWindowTitle(QString::fromUtf8(frame->text.c_str()));
    registerWindow(frame);

    if (flags & FCF_ICON) {
        if (HPOINTER icon = WinLoadPointer(HWND_DESKTOP, module, resourceId)) {
            widget->setWindowIcon(iconOfPointer(icon));
            WinDestroyPointer(icon);
        }
    }
    if (flags & FCF_MENU) {
        for (const MenuResource& menu : resources.menus)
            if (menu.id == resourceId) createMenuWindow(frame, menu);
    }
    if (flags & FCF_ACCELTABLE) {
        for (const AccelTableResource& table : resources.accelTables)
            if (table.id == resourceId) frame->accelTable = &table;
    }
    if (flags & FCF_SHELLPOSITION) widget->resize(shellSize());

    if (clientClass) {
        auto found = classes.find(clientClass);
        if (found == classes.end()) {
            WinDestroyWindow(frame);
            return NULLHANDLE;
        }
        auto* rec = new WindowRec;
        rec->kind = WindowKind::Client;
        rec->className = clientClass;
        rec->proc = found->second.proc;
        rec->style = clientStyle;
        rec->id = FID_CLIENT;
        rec->parent = frame;
        rec->owner = frame;
        auto* clientWidget = new ClientWidget(rec);
        rec->widget = clientWidget;
        rec->surface.window = rec;
        widget->setCentralWidget(clientWidget);
        frame->children.push_back(rec);
        registerWindow(rec);
        syncClientSize(rec);
        if (client) *client = rec;
        if (WinSendMsg(rec, WM_CREATE, MPVOID, MPVOID) != nullptr) {
            WinDestroyWindow(frame);
            if (client) *client = NULLHANDLE;
            return NULLHANDLE;
        }
        rec->created = true;
    }

    if (frameStyle & WS_VISIBLE) {
        widget->show();
        widget->activateWindow();
        if (HWND rec = WinWindowFromID(frame, FID_CLIENT)) {
            rec->widget->setFocus(Qt::ActiveWindowFocusReason);
            // The first WM_SIZE comes once the frame has given the client its
            // size; forgetting the provisional image makes sure it is sent.
            resizeSurface(rec->surface, 0, 0, rec->surface.pelsPerMetre);
            syncClientSize(rec);
        }
    }
    return frame;
}

BOOL WinDestroyWindow(HWND hwnd) {
    if (!isLiveWindow(hwnd)) return FALSE;
    destroyTree(hwnd);
    if (hwnd->parent && hwnd->parent != HWND_DESKTOP) {
        auto& siblings = hwnd->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    }
    if (hwnd->widget) {
        hwnd->widget->hide();
        hwnd->widget->deleteLater();
    }
    deleteTree(hwnd);
    return TRUE;
}

BOOL WinIsWindow(HAB, HWND hwnd) { return isLiveWindow(hwnd) ? TRUE : FALSE; }

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    if (!isLiveWindow(hwnd)) return NULLHANDLE;
    switch (cmd) {
    case QW_PARENT:
        return hwnd->parent;
    case QW_OWNER:
        return hwnd->owner;
    default:
        return NULLHANDLE;
    }
}

HWND WinWindowFromID(HWND parent, ULONG id) {
    if (!isLiveWindow(parent)) return NULLHANDLE;
    for (HWND child : parent->children)
        if (child->id == id) return child;
    return NULLHANDLE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    if (!isLiveWindow(hwnd)) return 0;
    return index == QWS_ID ? hwnd->id : 0;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect) {
    if (!isLiveWindow(hwnd) || !rect || !hwnd->widget) return FALSE;
    const double ratio = devicePixelRatioOf(hwnd->widget);
    *rect = RECTL{0, 0, static_cast<LONG>(std::lround(hwnd->widget->width() * ratio)),
                  static_cast<LONG>(std::lround(hwnd->widget->height() * ratio))};
    return TRUE;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ text) {
    if (!isLiveWindow(hwnd)) return FALSE;
    hwnd->text = text ? text : "";
    if (hwnd->kind == WindowKind::Frame && hwnd->widget) hwnd->widget->setWindowTitle(QString::fromUtf8(hwnd->text.c_str()));
    return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG bufferLength, char* buffer) {
    if (!isLiveWindow(hwnd) || bufferLength <= 0 || !buffer) return 0;
    const LONG n = std::min<LONG>(bufferLength - 1, static_cast<LONG>(hwnd->text.size()));
    std::copy_n(hwnd->text.data(), n, buffer);
    buffer[n] = '\0';
    return n;
}

BOOL WinSetFocus(HWND, HWND hwnd) {
    if (!isLiveWindow(hwnd) || !hwnd->widget) return FALSE;
    HWND target = hwnd->kind == WindowKind::Frame ? WinWindowFromID(hwnd, FID_CLIENT) : hwnd;
    if (!target) target = hwnd;
    hwnd->widget->window()->activateWindow();
    target->widget->setFocus(Qt::OtherFocusReason);
    return TRUE;
}

HWND WinQueryFocus(HWND) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return NULLHANDLE;
    for (HWND client : liveClientWindows())
        if (client->widget == focus) return client;
    return NULLHANDLE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
    if (!isLiveWindow(hwnd) || !hwnd->widget) return FALSE;
    QWidget* widget = hwnd->widget;
    const double ratio = devicePixelRatioOf(widget);
    if (flags & SWP_SIZE) widget->resize(static_cast<int>(cx / ratio), static_cast<int>(cy / ratio));
    if (flags & SWP_MOVE) widget->move(static_cast<int>(x / ratio), static_cast<int>(y / ratio));
    if (flags & SWP_SHOW) widget->show();
    if (flags & SWP_HIDE) widget->hide();
    if (flags & SWP_ZORDER) {
        if (behind == HWND_TOP) widget->raise();
        else if (behind == HWND_BOTTOM) widget->lower();
    }
    if (flags & SWP_ACTIVATE) widget->activateWindow();
    return TRUE;
}

HPS WinGetPS(HWND hwnd) {
    if (!isLiveWindow(hwnd) || hwnd->kind != WindowKind::Client) return NULLHANDLE;
    return createSurfacePS(&hwnd->surface, hwnd);
}

BOOL WinReleasePS(HPS hps) {
    if (!hps) return FALSE;
    destroySurfacePS(hps);
    return TRUE;
}

HPS WinBeginPaint(HWND hwnd, HPS, RECTL* updateRect) {
    HPS hps = WinGetPS(hwnd);
    if (!hps) return NULLHANDLE;
    if (updateRect) *updateRect = RECTL{0, 0, hwnd->surface.image.width(), hwnd->surface.image.height()};
    paintSpaces[hps] = hwnd;
    return hps;
}

BOOL WinEndPaint(HPS hps) {
    auto found = paintSpaces.find(hps);
    if (found == paintSpaces.end()) return FALSE;
    HWND hwnd = found->second;
    paintSpaces.erase(found);
    if (isLiveWindow(hwnd)) {
        hwnd->invalid = false;
        if (hwnd->widget) hwnd->widget->update();
    }
    destroySurfacePS(hps);
    return TRUE;
}

BOOL WinInvalidateRegion(HWND hwnd, HRGN, BOOL) {
    if (!isLiveWindow(hwnd) || hwnd->kind != WindowKind::Client) return FALSE;
    invalidateClient(hwnd);
    return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL*, BOOL includeChildren) {
    return WinInvalidateRegion(hwnd, NULLHANDLE, includeChildren);
}
