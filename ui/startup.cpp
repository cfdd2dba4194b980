// The start-up routine: the main window, the message loop with its exit
// confirmation, and the tear-down.
#include "resources/ids.h"
#include "ui/viewer.h"

HWND createMainWindow(HAB hab, HWND* client) {
    WinRegisterClass(hab, MAIN_CLASS, MainWindowProc, 0, 0);
    ULONG flags = FCF_STANDARD;
    return WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, MAIN_CLASS, MAIN_TITLE, 0, NULLHANDLE, ID_MAINWINDOW,
                              client);
}

HWND startViewer(HAB hab, HWND* client, const std::string& picture) {
    HWND frame = createMainWindow(hab, client);
    // The frame has given the client its size, so the picture is laid out
    // for the window as it is shown.
    if (frame != NULLHANDLE && !picture.empty()) openPictureFile(*client, picture);
    return frame;
}

bool confirmExit(HWND client) {
    return WinMessageBox(HWND_DESKTOP, client, "Are you sure you want to exit DEZorir?", MAIN_TITLE, 0,
                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == MBID_YES;
}

void runMessageLoop(HAB hab, HWND client) {
    QMSG qmsg;
    for (;;) {
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
        // The quit request is used up; anything but Yes carries on as before.
        // A window destroyed from outside leaves nobody to ask.
        if (!WinIsWindow(hab, client) || confirmExit(client)) return;
    }
}

int runViewer(const std::string& picture) {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HWND client = NULLHANDLE;
    HWND frame = startViewer(hab, &client, picture);
    if (frame == NULLHANDLE) {
        // The window's creation has already told the person why.
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        return 1;
    }

    runMessageLoop(hab, client);
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
