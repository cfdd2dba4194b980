// Window timers on QTimer: each sends WM_TIMER to its window on the GUI thread.
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/qt/win_internal.h"

namespace {

// Timers by window and id. A timer is a child of its window's widget, so it
// ends with the window even if nobody stops it.
std::map<std::pair<HWND, ULONG>, QPointer<QTimer>> timers;

}  // namespace

ULONG WinStartTimer(HAB, HWND hwnd, ULONG timerId, ULONG timeoutMs) {
    if (!isLiveWindow(hwnd) || !hwnd->widget || timerId == 0 || timerId > 0xFFFF) return 0;
    QPointer<QTimer>& timer = timers[{hwnd, timerId}];
    if (!timer) {
        timer = new QTimer(hwnd->widget);
        QObject::connect(timer, &QTimer::timeout, [hwnd, timerId] {
            if (isLiveWindow(hwnd)) WinSendMsg(hwnd, WM_TIMER, MPFROMSHORT(timerId), MPVOID);
        });
    }
    timer->start(static_cast<int>(std::min<ULONG>(timeoutMs, 0x7FFFFFFF)));
    return timerId;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG timerId) {
    auto found = timers.find({hwnd, timerId});
    if (found == timers.end()) return FALSE;
    if (found->second) delete found->second.data();
    timers.erase(found);
    return TRUE;
}
