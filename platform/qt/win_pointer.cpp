// Mouse pointers from resources, the pointer shown, and the mouse capture.
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPixmap>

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

BOOL WinSetPointer(HWND, HPOINTER pointer) {
    if (!pointer) pointer = arrowPointer();
    if (pointer == currentPointer) return TRUE;
    currentPointer = pointer;
    if (pointer->system) {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    } else if (QGuiApplication::overrideCursor()) {
        QGuiApplication::changeOverrideCursor(pointer->cursor);
    } else {
        QGuiApplication::setOverrideCursor(pointer->cursor);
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
