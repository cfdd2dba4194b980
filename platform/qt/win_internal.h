// The window side of the layer: the window record behind an HWND and the
// helpers the window modules share.
#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "platform/pmwin.h"
#include "platform/qt/surface.h"

class QAction;
class QMenuBar;

enum class WindowKind { Frame, Client, Menu, Dialog, Control, HelpWindow, Other };

struct WindowRec {
    WindowKind kind = WindowKind::Other;
    std::string className;
    PFNWP proc = nullptr;
    ULONG style = 0;
    USHORT id = 0;
    HWND parent = NULLHANDLE;
    HWND owner = NULLHANDLE;
    std::vector<HWND> children;
    std::string text;
    QPointer<QWidget> widget;

    // Client windows: the retained image and whether WM_PAINT is due.
    Surface surface;
    bool created = false;  // WM_CREATE has returned
    bool invalid = false;
    bool paintQueued = false;
    // Client windows: the buttons whose press the window was told of and not
    // yet the release (bit 0 button 1, bit 1 button 2), and the position of
    // the last mouse message it got.
    unsigned heldButtons = 0;
    MPARAM lastMousePosition = nullptr;

    // Frames: the accelerator table loaded with the frame.
    const AccelTableResource* accelTable = nullptr;

    // Menus: the actions by item id.
    std::map<USHORT, QAction*> menuItems;

    // Dialogs and controls: the state of a dialog (its modal loop and dismiss
    // value) or of a control (its template item and class data), owned here
    // so that it ends with the record.
    std::shared_ptr<struct DialogState> dialogState;
    std::shared_ptr<struct ControlState> controlState;

    // Help: on a help-instance record its state, which the help manager owns
    // and frees at WM_DESTROY; on a frame the instance associated with it, so
    // that the association ends with the frame.
    struct HelpInstance* helpInstance = nullptr;
    HWND associatedHelp = NULLHANDLE;
};

// Live windows. A handle is valid only while it is registered; the lookup is
// safe from any thread.
void registerWindow(HWND hwnd);
void unregisterWindow(HWND hwnd);
bool isLiveWindow(HWND hwnd);
// Every live client window, for the flush timer.
std::vector<HWND> liveClientWindows();

// The device pixel ratio of a widget's screen (1 where unknown).
double devicePixelRatioOf(const QWidget* widget);
// Sizes a client's surface to its widget and, once created, sends WM_SIZE.
void syncClientSize(HWND client);
// A modal loop blocks every other window of the program, and a blocked window
// never hears the release of a button it was told was pressed. Before such a
// loop begins, each client hears the release of the buttons it holds, at the
// last position it was told of.
void releaseHeldButtons();
// Marks a client invalid and queues its WM_PAINT.
void invalidateClient(HWND client);

// Module lookup: a null module means the program's own.
const ResourceModule& moduleOrProgram(HMODULE module);

// Menus: builds the frame's menu bar and its menu window.
HWND createMenuWindow(HWND frame, const MenuResource& menu);

// Keyboard: accelerator lookup and WM_CHAR translation for a key event of a
// widget that belongs to `hwnd`. Returns true if the event was consumed.
class QKeyEvent;
// The platform's virtual key of a Qt key (0 for none), and the character a
// key event types (0 for none).
USHORT virtualKeyOfQtKey(int key);
USHORT characterOfKey(const QKeyEvent* event);
bool matchesAccelerator(HWND frame, const QKeyEvent* event, USHORT* cmd, bool* system);
bool translateKey(HWND hwnd, const QKeyEvent* event, bool pressed);

// The client that mouse messages go to now, whose widget WinSetPointer sets
// the pointer of while no window has the capture.
void noteMouseWindow(HWND client);

// The picture of a pointer resource, for a frame's icon, and its cursor.
class QIcon;
class QCursor;
QIcon iconOfPointer(HPOINTER pointer);
QCursor cursorOfPointer(HPOINTER pointer);

// Requests for help: F1 on a window (id 0), a help system command of a frame
// (id SC_HELP*), or a help-style push button of a dialog (the button's id).
// The help manager installs the handler; it returns false when no help
// instance serves the window, and then the request is ignored.
enum class HelpRequest { Key, SystemCommand, Button };
using HelpRequestHandler = bool (*)(HWND hwnd, HelpRequest kind, ULONG id);
extern HelpRequestHandler helpRequestHandler;

// The frame that contains a window (itself for a frame).
HWND frameOf(HWND hwnd);

// The label of a part of a frame's status line, and the fullest form of its
// text; null and a null string without such a part.
class QLabel;
class QString;
QLabel* statusPartOf(HWND frame, ULONG part);
QString statusFullText(HWND frame, ULONG part);
