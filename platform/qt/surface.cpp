// Window surfaces: their images, dirty rectangles and presentation spaces.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <atomic>

#include "platform/doscalls.h"
#include "platform/qt/gpi_internal.h"
#include "platform/qt/surface.h"

// The new image is built and filled before the critical section is taken, so allocation and
// filling hold no lock. A width or height of zero or less leaves a null image, which below gives
// width and height 0, null pels and stride 0.
void resizeSurface(Surface& surface, int width, int height, double pelsPerMetre) {
    QImage image;
    if (width > 0 && height > 0) {
        image = QImage(width, height, QImage::Format_RGB32);
        image.fill(backgroundRgb());
    }
    DosEnterCritSec();
    // After the swap the local holds the old image, so its buffer is released only when this
    // function returns.
    surface.image.swap(image);
    surface.width = surface.image.width();
    surface.height = surface.image.height();
    surface.pels = surface.image.isNull() ? nullptr : reinterpret_cast<QRgb*>(surface.image.bits());
    // A row's byte count divided by the four bytes of a QRgb; a 100-pel RGB32 row of 400 bytes
    // gives a stride of 100.
    surface.stride = surface.image.isNull() ? 0 : surface.image.bytesPerLine() / qsizetype(sizeof(QRgb));
    surface.pelsPerMetre = pelsPerMetre > 0 ? pelsPerMetre : DEFAULT_PELS_PER_METRE;
    // The whole new image is marked dirty so the next flush copies all of it; for a null image the
    // rectangle stored is empty, with right below left.
    setDirty(surface, surface.image.rect());
    ++surface.generation;
    DosExitCritSec();
    // The old image is freed outside the critical section.
}

QRect takeDirtyRect(Surface& surface) {
    DosEnterCritSec();
    // QRect built from inclusive corners; the empty state {0,0,-1,-1} yields an empty QRect.
    const QRect dirty(QPoint(surface.dirty[0], surface.dirty[1]), QPoint(surface.dirty[2], surface.dirty[3]));
    // QRect() stores 0, 0, -1, -1, the empty state again.
    setDirty(surface, QRect());
    DosExitCritSec();
    return dirty;
}

HPS createSurfacePS(Surface* surface, HWND window) {
    // The space is registered so isLiveHandle accepts it; defaultCharBox gets the partly built
    // space, so window, surface and units are set first.
    auto* ps = new PresentationSpace;
    ps->windowSurface = surface;
    ps->window = window;
    ps->units = PU_PELS;
    ps->attrs.charBox = defaultCharBox(*ps);
    registerHandle(ps);
    return ps;
}

void destroySurfacePS(HPS hps) {
    // Null handles, stale handles and spaces without a window surface are ignored.
    if (hps && isLiveHandle(hps) && hps->windowSurface) freePresentationSpace(hps);
}

QRgb backgroundRgb() { return 0xFFFFFFFFu; }

double screenPelsPerMetre() {
    // Only the GUI thread asks the screen; other threads get its last answer.
    static std::atomic<double> cached{DEFAULT_PELS_PER_METRE};
    // Only a GUI application on its own main thread asks the screen; a plain QCoreApplication
    // keeps the cached value.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        // A device pixel ratio of 2 stores about 7559 pels per metre.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            cached.store(DEFAULT_PELS_PER_METRE * screen->devicePixelRatio(), std::memory_order_relaxed);
    }
    return cached.load(std::memory_order_relaxed);
}

ULONG surfacePel(Surface& surface, LONG x, LONG y) {
    ULONG rgb = 0xFFFFFFFFu;
    DosEnterCritSec();
    const QImage& image = surface.image;
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        rgb = reinterpret_cast<const QRgb*>(image.constScanLine(image.height() - 1 - y))[x] & 0xFFFFFF;
    DosExitCritSec();
    return rgb;
}
