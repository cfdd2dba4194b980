// Anchor block, message queue, sending, posting and the default procedure.
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_set>

#include "platform/doscalls.h"
#include "platform/qt/win_internal.h"

struct AnchorBlock {};
struct MessageQueue {};

namespace {

AnchorBlock anchorBlock;
MessageQueue messageQueue;

std::mutex registryMutex;
std::unordered_set<HWND> registry;

std::mutex queueMutex;
std::deque<QMSG> postedMessages;

// Receives the wake-up events that WinPostMsg sends so that a blocked event
// loop returns to WinGetMsg.
QObject* waker = nullptr;

// Pushes what presentation spaces drew on client surfaces to the screen.
void flushSurfaces() {
    for (HWND client : liveClientWindows()) {
        const QRect dirty = takeDirtyRect(client->surface);
        if (dirty.isEmpty() || !client->widget) continue;
        const double ratio = devicePixelRatioOf(client->widget);
        const QRectF logical(dirty.x() / ratio, dirty.y() / ratio, dirty.width() / ratio,
                             dirty.height() / ratio);
        client->widget->update(logical.toAlignedRect().adjusted(-1, -1, 1, 1));
    }
}

}  // namespace

void registerWindow(HWND hwnd) {
    std::lock_guard lock(registryMutex);
    registry.insert(hwnd);
}

void unregisterWindow(HWND hwnd) {
    std::lock_guard lock(registryMutex);
    registry.erase(hwnd);
}

bool isLiveWindow(HWND hwnd) {
    if (hwnd == NULLHANDLE || hwnd == HWND_DESKTOP) return false;
    std::lock_guard lock(registryMutex);
    return registry.count(hwnd) != 0;
}

std::vector<HWND> liveClientWindows() {
    std::lock_guard lock(registryMutex);
    std::vector<HWND> clients;
    for (HWND hwnd : registry)
        if (hwnd->kind == WindowKind::Client) clients.push_back(hwnd);
    return clients;
}

namespace {

// Outside a desktop session (a render from a script or a cron job) Qt says on
// stderr that it has no runtime folder and takes one of its own. Nothing fails
// for it, so the report is dropped; every other message goes on.
QtMessageHandler handlerBeforeRuntimeFilter = nullptr;

// While the application is made, a fatal report means that no display could
// be reached. Qt would abort with a core dump and advise reinstalling; the
// program ends as a window that cannot be created does, saying why in one line
// after the platform's own report of the display it tried.
bool makingApplication = false;

void filterRuntimeFolderReport(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set")) return;
    if (type == QtFatalMsg && makingApplication) {
        std::fputs("dezorir: no display to open the window on (--render draws a picture without one)\n", stderr);
        std::_Exit(1);
    }
    if (handlerBeforeRuntimeFilter) handlerBeforeRuntimeFilter(type, context, message);
}

}  // namespace

HAB WinInitialize(ULONG) {
    if (!QApplication::instance()) {
        handlerBeforeRuntimeFilter = qInstallMessageHandler(filterRuntimeFolderReport);
        static int argc = 1;
        static char name[] = "dezorir";
        static char* argv[] = {name, nullptr};
        makingApplication = true;
        new QApplication(argc, argv);
        makingApplication = false;
        QApplication::setQuitOnLastWindowClosed(false);
        // Qt adopts the environment's locale; numbers are read and written
        // with a decimal point whatever the person's language.
        std::setlocale(LC_NUMERIC, "C");
    }
    if (!waker) {
        waker = new QObject(QApplication::instance());
        auto* timer = new QTimer(QApplication::instance());
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, flushSurfaces);
        timer->start(16);
    }
    return &anchorBlock;
}

BOOL WinTerminate(HAB) {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB, LONG) { return &messageQueue; }

BOOL WinDestroyMsgQueue(HMQ) {
    std::lock_guard lock(queueMutex);
    postedMessages.clear();
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND) { return &anchorBlock; }

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (hwnd != NULLHANDLE && !isLiveWindow(hwnd)) return FALSE;
    {
        std::lock_guard lock(queueMutex);
        postedMessages.push_back(QMSG{hwnd, msg, mp1, mp2, 0, {0, 0}, 0});
    }
    // The wake-up is built and queued inside Qt: from another thread (the
    // portrait's end) an event built here would be handed over by Qt's own
    // locking, which ThreadSanitizer does not see, and look as if it raced
    // with the event filters that read it. The queued call's functor is
    // handed over the same way; cmake/sanitizers/tsan.supp says so.
    if (waker) QMetaObject::invokeMethod(waker, [] {}, Qt::QueuedConnection);
    return TRUE;
}

BOOL WinGetMsg(HAB, QMSG* qmsg, HWND, ULONG, ULONG) {
    for (;;) {
        {
            std::lock_guard lock(queueMutex);
            if (!postedMessages.empty()) {
                *qmsg = postedMessages.front();
                postedMessages.pop_front();
                return qmsg->msg == WM_QUIT ? FALSE : TRUE;
            }
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

MRESULT WinDispatchMsg(HAB, QMSG* qmsg) {
    return WinSendMsg(qmsg->hwnd, qmsg->msg, qmsg->mp1, qmsg->mp2);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!isLiveWindow(hwnd) || hwnd->proc == nullptr) return nullptr;
    return hwnd->proc(hwnd, msg, mp1, mp2);
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
        return nullptr;
    case WM_MOUSEMOVE:
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
        return MRFROMLONG(TRUE);
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_SYSCOMMAND:
        // A client passes system commands on to its frame, which serves them.
        if (hwnd->kind != WindowKind::Frame) return WinSendMsg(frameOf(hwnd), msg, mp1, mp2);
        return nullptr;
    case WM_CHAR:
        // Keys a client leaves alone go to its frame.
        if (hwnd->kind == WindowKind::Client) return WinSendMsg(frameOf(hwnd), msg, mp1, mp2);
        return nullptr;
    default:
        return nullptr;
    }
}
