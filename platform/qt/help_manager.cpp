// Help instances: creation from the library and the help table, association
// with frames, the messages of an instance, and the routing of help requests
// (F1, help buttons, the help system commands) through the help table.
#include "platform/qt/help_manager.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

#include "platform/qt/help_file.h"
#include "platform/qt/help_window.h"

namespace {

// Longer owner and parent chains than this are taken for loops.
constexpr int MAX_CHAIN = 64;

const HelpTableResource* findTable(const ResourceModule& module, ULONG id, HelpTableKind kind) {
    for (const HelpTableResource& table : module.helpTables)
        if (table.id == id && table.kind == kind) return &table;
    return nullptr;
}

// The help table named in the platform's resource-id form, with every
// subtable it names; null and an error code when any is missing.
ULONG resolveHelpTable(const ResourceModule& module, PHELPTABLE named, const HelpTableResource** table) {
    *table = nullptr;
    if (!named) return HMERR_NO_ERROR;
    const auto value = reinterpret_cast<uintptr_t>(named);
    if ((value >> 16) != 0xFFFF) return HMERR_INVALID_PARAMETERS;
    const HelpTableResource* found = findTable(module, value & 0xFFFF, HELP_TABLE);
    if (!found) return HMERR_NO_HELP_TABLE;
    for (const HelpTableRow& row : found->rows)
        if (row.subtableId != 0 && !findTable(module, row.subtableId, HELP_SUBTABLE)) return HMERR_NO_HELP_TABLE;
    *table = found;
    return HMERR_NO_ERROR;
}

// The library name is a plain file name: it must not reach outside the
// search folders.
bool isPlainFileName(const char* name) {
    if (!name) return false;
    const std::string_view n(name);
    return !n.empty() && n.size() <= 255 && n.find('/') == std::string_view::npos &&
           n.find('\\') == std::string_view::npos && n.find("..") == std::string_view::npos;
}

// The places searched for the library, in order: the folder named by
// DEZORIR_HELP_PATH, the executable's own, and the install tree's data folder.
// A DEZORIR_HELP_PATH that cannot be used is kept as a place with the reason.
std::vector<HelpSearchPlace> searchPlaces() {
    std::vector<HelpSearchPlace> places;
    const QByteArray fromEnvironment = qgetenv("DEZORIR_HELP_PATH");
    if (!qEnvironmentVariableIsSet("DEZORIR_HELP_PATH"))
        places.push_back({{}, "DEZORIR_HELP_PATH is not set"});
    else if (fromEnvironment.isEmpty())
        places.push_back({{}, "DEZORIR_HELP_PATH is empty"});
    else if (!isValidUtf8(std::string_view(fromEnvironment.constData(), static_cast<size_t>(fromEnvironment.size()))))
        places.push_back({{}, "DEZORIR_HELP_PATH is not valid UTF-8"});
    else
        places.push_back({fromEnvironment.toStdString(), {}});
    const std::string executable = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    places.push_back({executable, {}});
    places.push_back({executable + "/../share/dezorir", {}});
    return places;
}

// One line on stderr when no library is used, with every place looked at and
// why it was passed over. Control characters would break the line, and bytes
// that are not UTF-8 are shown as replacement characters.
void reportNoLibrary(const char* name, const std::vector<std::string>& notes) {
    std::string line = std::string("help library \"") + name + "\" not used:";
    for (size_t n = 0; n < notes.size(); ++n) line += (n ? "; " : " ") + notes[n];
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    qWarning("%s", qPrintable(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()))));
}

ULONG loadLibrary(const char* name, HelpLibrary* library) {
    if (!isPlainFileName(name)) {
        reportNoLibrary(name ? name : "(none)", {"the name is not a plain file name"});
        return HMERR_INVALID_LIBRARY_NAME;
    }
    HelpFileSearch found = findHelpFile(searchPlaces(), name, HELP_MAX_LIBRARY_BYTES);
    if (found.outcome == HelpFileSearch::Found) {
        HelpParseResult parsed = parseHelpLibrary(found.bytes);
        if (parsed.ok) {
            *library = std::move(parsed.library);
            return HMERR_NO_ERROR;
        }
        found.notes.push_back(found.path + ": refused, " + parsed.error);
    }
    reportNoLibrary(name, found.notes);
    return found.outcome == HelpFileSearch::NotFound ? HMERR_NO_HELP_LIBRARY : HMERR_HELP_LIBRARY_FORMAT;
}

bool associatedWith(HWND frame, const HelpInstance& help) {
    return isLiveWindow(frame) && frame->associatedHelp == help.handle;
}

// The frame that hears about the instance's errors: the one whose request
// came last, else the first frame still associated.
HWND requesterOf(const HelpInstance& help) {
    if (associatedWith(help.requester, help)) return help.requester;
    for (HWND frame : help.frames)
        if (associatedWith(frame, help)) return frame;
    return NULLHANDLE;
}

// Notifications go to the frame's client, which runs the program's window
// procedure; a frame without one hears them itself.
MRESULT notify(const HelpInstance& help, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const HWND frame = requesterOf(help);
    if (!frame) return nullptr;
    const HWND client = WinWindowFromID(frame, FID_CLIENT);
    return WinSendMsg(client ? client : frame, msg, mp1, mp2);
}

// The associated frame that serves a window: up the parents to a frame, and
// from a dialog (or a frame without help) on to its owner.
HWND servingFrame(HWND hwnd) {
    for (int step = 0; step < MAX_CHAIN && isLiveWindow(hwnd); ++step) {
        if (hwnd->kind == WindowKind::Frame && helpInstanceOf(hwnd->associatedHelp)) return hwnd;
        const bool toOwner = hwnd->kind == WindowKind::Dialog || hwnd->kind == WindowKind::Frame ||
                             hwnd->parent == HWND_DESKTOP || hwnd->parent == NULLHANDLE;
        hwnd = toOwner ? hwnd->owner : hwnd->parent;
    }
    return NULLHANDLE;
}

// The window whose help-table row applies: the nearest dialog or frame.
HWND activeWindowOf(HWND hwnd) {
    for (int step = 0; step < MAX_CHAIN && isLiveWindow(hwnd); ++step) {
        if (hwnd->kind == WindowKind::Dialog || hwnd->kind == WindowKind::Frame) return hwnd;
        hwnd = hwnd->parent;
    }
    return NULLHANDLE;
}

const HelpTableRow* rowFor(const HelpInstance& help, USHORT windowId) {
    if (!help.table) return nullptr;
    for (const HelpTableRow& row : help.table->rows)
        if (row.windowId == windowId) return &row;
    return nullptr;
}

const HelpSubtableRow* itemFor(const HelpInstance& help, const HelpTableRow& row, USHORT itemId) {
    const HelpTableResource* subtable = findTable(*help.module, row.subtableId, HELP_SUBTABLE);
    if (!subtable) return nullptr;
    for (const HelpSubtableRow& item : subtable->items)
        if (item.itemId == itemId) return &item;
    return nullptr;
}

ULONG showKeysHelp(HWND instance) {
    HelpInstance* help = helpInstanceOf(instance);
    const ULONG panel = LONGFROMMR(notify(*help, HM_QUERY_KEYS_HELP, MPVOID, MPVOID)) & 0xFFFF;
    help = helpInstanceOf(instance);
    if (!help) return HMERR_INVALID_HELP_INSTANCE;
    if (panel == 0) {
        notify(*help, HM_ERROR, MPFROMLONG(HMERR_NO_KEYS_HELP), MPVOID);
        return HMERR_NO_KEYS_HELP;
    }
    return displayHelpPage(*help, {HelpPageKind::Panel, static_cast<USHORT>(panel)});
}

// Help on one item of the active window (a menu item, a control). An item the
// subtable lacks is offered to the program, which may answer it itself;
// otherwise the window's extended help stands in.
void showItemHelp(HWND instance, const HelpTableRow& row, USHORT itemId, SHORT context) {
    HelpInstance* help = helpInstanceOf(instance);
    if (const HelpSubtableRow* item = itemFor(*help, row, itemId)) {
        displayHelpPage(*help, {HelpPageKind::Panel, item->panel});
        return;
    }
    const HelpTableRow copy = row;
    const MRESULT handled =
        notify(*help, HM_HELPSUBITEM_NOT_FOUND, MPFROMSHORT(context), MPFROM2SHORT(copy.windowId, itemId));
    help = helpInstanceOf(instance);
    if (help && !handled) displayHelpPage(*help, {HelpPageKind::Panel, copy.extendedPanel});
}

bool routeHelpRequest(HWND hwnd, HelpRequest kind, ULONG id) {
    const HWND frame = servingFrame(hwnd);
    if (!frame) return false;
    const HWND instance = frame->associatedHelp;
    HelpInstance* help = helpInstanceOf(instance);
    help->requester = frame;
    const HWND active = activeWindowOf(hwnd);
    const HelpTableRow* row = active ? rowFor(*help, active->id) : nullptr;

    if (kind == HelpRequest::SystemCommand) {
        switch (id) {
        case SC_HELPINDEX:
            displayHelpPage(*help, {HelpPageKind::Index, 0});
            return true;
        case SC_HELPKEYS:
            showKeysHelp(instance);
            return true;
        case SC_HELPEXTENDED:
            if (!row) return false;
            displayHelpPage(*help, {HelpPageKind::Panel, row->extendedPanel});
            return true;
        default:
            return false;
        }
    }
    if (!row) return false;
    // F1 on a highlighted menu item names the item; F1 on a control inside a
    // dialog names the control. A help button stands for the whole dialog.
    if (kind == HelpRequest::Key && hwnd->kind == WindowKind::Menu && id != 0) {
        showItemHelp(instance, *row, static_cast<USHORT>(id), HLPM_MENU);
    } else if (kind == HelpRequest::Key && hwnd != active && hwnd->kind == WindowKind::Control) {
        showItemHelp(instance, *row, hwnd->id, HLPM_WINDOW);
    } else {
        displayHelpPage(*help, {HelpPageKind::Panel, row->extendedPanel});
    }
    return true;
}

MRESULT helpInstanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HelpInstance* help = hwnd->helpInstance;
    if (!help) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case HM_DISPLAY_HELP: {
        if (LONGFROMMP(mp2) != HM_RESOURCEID) return MRFROMLONG(HMERR_NOT_SUPPORTED);
        const ULONG panel = LONGFROMMP(mp1);
        if (panel == 0) return MRFROMLONG(displayHelpPage(*help, {HelpPageKind::UsingHelp, 0}));
        if (panel > 0xFFFF) {
            notify(*help, HM_ERROR, MPFROMLONG(HMERR_PANEL_NOT_FOUND), MPVOID);
            return MRFROMLONG(HMERR_PANEL_NOT_FOUND);
        }
        return MRFROMLONG(displayHelpPage(*help, {HelpPageKind::Panel, static_cast<USHORT>(panel)}));
    }
    case HM_HELP_INDEX:
        return MRFROMLONG(displayHelpPage(*help, {HelpPageKind::Index, 0}));
    case HM_KEYS_HELP:
        return MRFROMLONG(showKeysHelp(hwnd));
    case HM_EXT_HELP: {
        const HWND frame = requesterOf(*help);
        const HelpTableRow* row = frame ? rowFor(*help, frame->id) : nullptr;
        if (!row) return MRFROMLONG(HMERR_HELPSUBITEM_NOT_FOUND);
        return MRFROMLONG(displayHelpPage(*help, {HelpPageKind::Panel, row->extendedPanel}));
    }
    case HM_DISMISS_WINDOW:
        if (help->window) help->window->hide();
        return MRFROMLONG(HMERR_NO_ERROR);
    case WM_DESTROY:
        for (HWND frame : help->frames)
            if (associatedWith(frame, *help)) frame->associatedHelp = NULLHANDLE;
        if (help->window) {
            help->window->detach();
            help->window->hide();
            help->window->deleteLater();
        }
        hwnd->helpInstance = nullptr;
        delete help;
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

HelpInstance* helpInstanceOf(HWND helpInstance) {
    if (!isLiveWindow(helpInstance) || helpInstance->kind != WindowKind::HelpWindow) return nullptr;
    return helpInstance->helpInstance;
}

ULONG displayHelpPage(HelpInstance& help, HelpPage page) {
    if (page.kind == HelpPageKind::Panel && !help.library.find(page.panel)) {
        notify(help, HM_ERROR, MPFROMLONG(HMERR_PANEL_NOT_FOUND), MPVOID);
        return HMERR_PANEL_NOT_FOUND;
    }
    if (!help.window) {
        help.window = new HelpWindow(help.handle);
        help.handle->widget = help.window.data();
    }
    help.window->display(page, requesterOf(help));
    return HMERR_NO_ERROR;
}

HWND WinCreateHelpInstance(HAB, HELPINIT* init) {
    if (!init) return NULLHANDLE;
    auto fail = [init](ULONG code) {
        init->ulReturnCode = code;
        return NULLHANDLE;
    };
    if (init->cb < sizeof(HELPINIT)) return fail(HMERR_INVALID_PARAMETERS);
    const ResourceModule& module = moduleOrProgram(init->hmodHelpTableModule);
    const HelpTableResource* table;
    if (const ULONG code = resolveHelpTable(module, init->phtHelpTable, &table)) return fail(code);
    HelpLibrary library;
    if (const ULONG code = loadLibrary(init->pszHelpLibraryName, &library)) return fail(code);

    auto* rec = new WindowRec;
    rec->kind = WindowKind::HelpWindow;
    rec->className = "#help";
    rec->proc = helpInstanceProc;
    rec->parent = HWND_DESKTOP;
    rec->text = init->pszHelpWindowTitle ? init->pszHelpWindowTitle : "";
    auto* help = new HelpInstance;
    help->handle = rec;
    help->library = std::move(library);
    help->module = &module;
    help->table = table;
    help->title = rec->text;
    help->showPanelIds = init->fShowPanelId == CMIC_SHOW_PANEL_ID;
    rec->helpInstance = help;
    registerWindow(rec);
    helpRequestHandler = routeHelpRequest;
    init->ulReturnCode = HMERR_NO_ERROR;
    return rec;
}

BOOL WinAssociateHelpInstance(HWND helpInstance, HWND frame) {
    if (!isLiveWindow(frame) || frame->kind != WindowKind::Frame) return FALSE;
    if (helpInstance == NULLHANDLE) {
        frame->associatedHelp = NULLHANDLE;
        return TRUE;
    }
    HelpInstance* help = helpInstanceOf(helpInstance);
    if (!help) return FALSE;
    frame->associatedHelp = helpInstance;
    // Frames that died or moved to another instance no longer count.
    std::erase_if(help->frames, [help](HWND f) { return !associatedWith(f, *help); });
    if (std::find(help->frames.begin(), help->frames.end(), frame) == help->frames.end()) help->frames.push_back(frame);
    return TRUE;
}

BOOL WinDestroyHelpInstance(HWND helpInstance) {
    if (!helpInstanceOf(helpInstance)) return FALSE;
    return WinDestroyWindow(helpInstance);
}
