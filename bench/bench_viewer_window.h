// The program's own main window, shown with its client at a size, for the
// benchmarks that work the viewer itself: on Qt's offscreen platform unless
// the environment says otherwise, with the help library the build made, so
// that start-up never stops on a message box.
#pragma once

#include <cstdlib>

#include "platform/testing.h"
#include "ui/viewer.h"

struct ViewerWindow {
    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE;  // NULLHANDLE if the window could not be made
    HWND client = NULLHANDLE;
};

inline ViewerWindow openViewerWindow(LONG width, LONG height) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("DEZORIR_HELP_PATH", BENCH_HELP_PATH, 0);
    ViewerWindow w;
    w.hab = WinInitialize(0);
    w.hmq = WinCreateMsgQueue(w.hab, 0);
    w.frame = createMainWindow(w.hab, &w.client);
    if (!w.frame) return w;
    TestResizeClient(w.client, width, height);
    TestPumpUntil([width, height] {
        return viewer.clientSize.cx == width && viewer.clientSize.cy == height && viewer.backing.valid;
    });
    TestPumpEvents();
    return w;
}

inline void closeViewerWindow(ViewerWindow& w) {
    WinDestroyWindow(w.frame);
    WinDestroyMsgQueue(w.hmq);
    WinTerminate(w.hab);
}
