// A plain shown window of a given client size for the benchmarks that draw on
// a real client, on Qt's offscreen platform unless the environment says
// otherwise.
#pragma once

#include <cstdlib>

#include "platform/pmwin.h"
#include "platform/testing.h"

struct BenchWindow {
    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

inline MRESULT benchWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

inline BenchWindow openBenchWindow(LONG width, LONG height) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    BenchWindow w;
    w.hab = WinInitialize(0);
    w.hmq = WinCreateMsgQueue(w.hab, 0);
    WinRegisterClass(w.hab, "Bench", benchWindowProc, 0, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
    w.frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Bench", "Bench", 0, NULLHANDLE, 0, &w.client);
    TestResizeClient(w.client, width, height);
    TestPumpEvents();
    return w;
}

inline void closeBenchWindow(BenchWindow& w) {
    WinDestroyWindow(w.frame);
    WinDestroyMsgQueue(w.hmq);
    WinTerminate(w.hab);
}
