/*
 * Creates the main window's help instance from the main help table and ties it to the frame, and
 * destroys it again. On failure it warns the person, releases any partly made instance and returns
 * NULLHANDLE. It also holds the Help button's message box, which every dialog shares.
 */
#include "dialogs/help.h"

#include "resources/ids.h"

HWND InitializeHelp(HWND client) {
    // HELPINIT takes non-const char pointers, so the title and library name live in writable
    // static arrays.
    static char title[] = "PM Zorva Help";
    static char library[] = "dezorir.hlp";
    HELPINIT init{};
    init.cb = sizeof init;
    init.ulReturnCode = 0;
    init.pszTutorialName = nullptr;
    init.phtHelpTable = PHELPTABLE_FROM_ID(HELP_TABLE_MAIN);
    init.hmodHelpTableModule = NULLHANDLE;
    init.hmodAccelActionBarModule = NULLHANDLE;
    init.idAccelTable = 0;
    init.idActionBar = 0;
    init.pszHelpWindowTitle = title;
    init.fShowPanelId = CMIC_HIDE_PANEL_ID;
    init.pszHelpLibraryName = library;

    HAB hab = WinQueryAnchorBlock(client);
    HWND frame = WinQueryWindow(client, QW_PARENT);
    HWND instance = WinCreateHelpInstance(hab, &init);
    // Any one of three failures is treated alike: no instance, a nonzero return code, or a failed
    // association with the frame.
    if (instance == NULLHANDLE || init.ulReturnCode != 0 || !WinAssociateHelpInstance(instance, frame)) {
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Warning: On-line help is unavailable", "PM Zorva", 0,
                      MB_OK | MB_ICONEXCLAMATION);
        // An instance may exist even though the association failed, so it is destroyed here; a
        // null handle is ignored.
        DestroyHelp(instance);
        return NULLHANDLE;
    }
    return instance;
}

void DestroyHelp(HWND helpInstance) {
    if (helpInstance != NULLHANDLE) WinDestroyHelpInstance(helpInstance);
}

void showHelpButtonNotice(HWND dialog) {
    WinMessageBox(HWND_DESKTOP, dialog, "Sorry, help interface not implemented yet", "PM Zorva: help", 0,
                  MB_OK | MB_ICONHAND);
}
