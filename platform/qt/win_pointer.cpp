// Mouse pointers from resources, the pointer shown, and the mouse capture.
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QPointer>

#include "platform/qt/win_internal.h"

struct PointerRec {
    QCursor cursor;
    QPixmap pixmap;
    bool system = false;
};

namespace {

PointerRec* arrowPointer() {
    static PointerRec arrow{QCursor(Qt::ArrowCursor), QPixmap(), true};
    return &arrow;
}

HPOINTER currentPointer = nullptr;
HWND captureWindow = NULLHANDLE;
// The client that got the last mouse message, and the widget that shows a
// pointer other than the arrow.
HWND mouseWindow = NULLHANDLE;
QPointer<QWidget> pointerWidget;

QImage imageOfResource(const PointerResource& resource) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int row = 0; row < 32; ++row) {
        const char* text = resource.rows[row];
        for (int column = 0; text && column < 32 && text[column]; ++column) {
            for (const PointerColor& color : resource.palette) {
                if (color.key == text[column]) {
                    image.setPixel(column, row, 0xff000000u | color.rgb);
                    break;
                }
            }
        }
    }
    return image;
}

}  // namespace

const ResourceModule& moduleOrProgram(HMODULE module) { return module ? *module : PROGRAM_MODULE; }

QIcon iconOfPointer(HPOINTER pointer) { return pointer ? QIcon(pointer->pixmap) : QIcon(); }

QCursor cursorOfPointer(HPOINTER pointer) { return pointer ? pointer->cursor : arrowPointer()->cursor; }

HPOINTER WinLoadPointer(HWND, HMODULE module, ULONG id) {
    for (const PointerResource& resource : moduleOrProgram(module).pointers) {
        if (resource.id != id) continue;
        QPixmap pixmap = QPixmap::fromImage(imageOfResource(resource));
        // Hot spots count from the bottom row; Qt counts from the top.
        return new PointerRec{QCursor(pixmap, resource.hotX, 31 - resource.hotY), pixmap, false};
    }
    return NULLHANDLE;
}

HPOINTER WinQuerySysPointer(HWND, LONG, BOOL) { return arrowPointer(); }

BOOL WinDestroyPointer(HPOINTER pointer) {
    if (!pointer || pointer->system) return FALSE;
    if (currentPointer == pointer) WinSetPointer(HWND_DESKTOP, arrowPointer());
    delete pointer;
    return TRUE;
}

void noteMouseWindow(HWND client) { mouseWindow = client; }

// The pointer is set for the window that the mouse works in: the one with
// the capture, or else the client that got the last mouse message. Set on
// that window's widget alone, it never shows over the menu bar, a dialog or
// a message box.
BOOL WinSetPointer(HWND, HPOINTER pointer) {
    if (!pointer) pointer = arrowPointer();
    currentPointer = pointer;
    const HWND target = isLiveWindow(captureWindow) ? captureWindow : mouseWindow;
    QWidget* widget = isLiveWindow(target) ? target->widget.data() : nullptr;
    if (pointerWidget && pointerWidget != widget) pointerWidget->unsetCursor();
    pointerWidget = nullptr;
    if (!widget) return TRUE;
    if (pointer->system) {
        widget->unsetCursor();
    } else {
        widget->setCursor(pointer->cursor);
        pointerWidget = widget;
    }
    return TRUE;
}

HPOINTER WinQueryPointer(HWND) { return currentPointer ? currentPointer : arrowPointer(); }

BOOL WinSetCapture(HWND, HWND hwnd) {
    if (captureWindow && isLiveWindow(captureWindow) && captureWindow->widget) captureWindow->widget->releaseMouse();
    captureWindow = NULLHANDLE;
    if (hwnd == NULLHANDLE) return TRUE;
    if (!isLiveWindow(hwnd) || !hwnd->widget) return FALSE;
    captureWindow = hwnd;
    hwnd->widget->grabMouse();
    return TRUE;
}

HWND WinQueryCapture(HWND) { return isLiveWindow(captureWindow) ? captureWindow : NULLHANDLE; }
