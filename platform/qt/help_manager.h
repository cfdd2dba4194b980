// The help manager's state behind a help-instance handle, shared by the
// manager, its window and the testing interface.
#pragma once

#include <QPointer>

#include <string>
#include <vector>

#include "platform/qt/help_library.h"
#include "platform/qt/win_internal.h"

class HelpWindow;

enum class HelpPageKind { Panel, Index, UsingHelp };

struct HelpPage {
    HelpPageKind kind = HelpPageKind::Panel;
    USHORT panel = 0;  // for HelpPageKind::Panel
    bool operator==(const HelpPage&) const = default;
};

struct HelpInstance {
    HWND handle = NULLHANDLE;
    HelpLibrary library;
    const ResourceModule* module = nullptr;
    const HelpTableResource* table = nullptr;  // null: the instance has no help table
    std::string title;
    bool showPanelIds = false;
    // Frames that were associated with the instance; an entry counts only while
    // the frame is live and still names this instance.
    std::vector<HWND> frames;
    HWND requester = NULLHANDLE;  // the frame whose request came last
    QPointer<HelpWindow> window;  // created when first shown
};

// The state of a live help instance, or null.
HelpInstance* helpInstanceOf(HWND helpInstance);

// Shows a page in the help window, creating and raising it. A panel that the
// library lacks is reported to the program with HM_ERROR and not shown.
// Returns 0 or an HMERR_* code. The instance may be gone after a report.
ULONG displayHelpPage(HelpInstance& help, HelpPage page);
