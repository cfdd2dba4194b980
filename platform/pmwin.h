// Window services: anchor block and queue, window classes, standard frames,
// messages, menus, accelerators, capture, pointers, focus and presentation
// spaces of windows.
#pragma once

#include "platform/os2def.h"
#include "platform/resources.h"

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ACTIVATE 0x000D
#define WM_SETFOCUS 0x000F
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_HELP 0x0022
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030
#define WM_INITDLG 0x003B
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON1DBLCLK 0x0073
#define WM_BUTTON2DOWN 0x0074
#define WM_BUTTON2UP 0x0075
#define WM_BUTTON2DBLCLK 0x0076
#define WM_CHAR 0x007A
#define MM_SETITEMATTR 0x0192
#define MM_QUERYITEMATTR 0x0193
#define WM_USER 0x1000

// Sources of WM_COMMAND and WM_SYSCOMMAND (low word of mp2).
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

// System commands.
#define SC_CLOSE 0x8004
#define SC_HELPKEYS 0x8012
#define SC_HELPINDEX 0x8013
#define SC_HELPEXTENDED 0x8014

// Window styles and frame creation flags.
#define WS_VISIBLE 0x80000000UL
#define WS_DISABLED 0x40000000UL
#define FCF_TITLEBAR 0x00000001UL
#define FCF_SYSMENU 0x00000002UL
#define FCF_MENU 0x00000004UL
#define FCF_SIZEBORDER 0x00000008UL
#define FCF_MINBUTTON 0x00000010UL
#define FCF_MAXBUTTON 0x00000020UL
#define FCF_MINMAX 0x00000030UL
#define FCF_SHELLPOSITION 0x00000400UL
#define FCF_TASKLIST 0x00000800UL
#define FCF_ICON 0x00004000UL
#define FCF_ACCELTABLE 0x00008000UL
#define FCF_STANDARD 0x0000CC3FUL

// WinQueryWindow and frame control ids.
#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5
#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MENU 0x8005
#define FID_CLIENT 0x8008

// WinSetWindowPos.
#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_ACTIVATE 0x0080

// WM_CHAR: flags in the low word of mp1, the repeat count in byte 2 and the
// scan code in byte 3; the character in the low word of mp2, the virtual key
// in its high word.
#define KC_NONE 0x0000
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
#define KC_KEYUP 0x0040
#define KC_PREVDOWN 0x0080
#define KC_LONEKEY 0x0100

#define VK_BUTTON1 0x01
#define VK_BUTTON2 0x02
#define VK_BUTTON3 0x03
#define VK_BREAK 0x04
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0A
#define VK_ALT 0x0B
#define VK_ALTGRAF 0x0C
#define VK_PAUSE 0x0D
#define VK_CAPSLOCK 0x0E
#define VK_ESC 0x0F
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_PRINTSCRN 0x19
#define VK_INSERT 0x1A
#define VK_DELETE 0x1B
#define VK_SCRLLOCK 0x1C
#define VK_NUMLOCK 0x1D
#define VK_ENTER 0x1E
#define VK_SYSRQ 0x1F
#define VK_F1 0x20
#define VK_F2 0x21
#define VK_F3 0x22
#define VK_F4 0x23
#define VK_F5 0x24
#define VK_F6 0x25
#define VK_F7 0x26
#define VK_F8 0x27
#define VK_F9 0x28
#define VK_F10 0x29
#define VK_F11 0x2A
#define VK_F12 0x2B

// Menu item styles and attributes; MM_SETITEMATTR takes
// MPFROM2SHORT(id, includeSubmenus) and MPFROM2SHORT(mask, value),
// MM_QUERYITEMATTR MPFROM2SHORT(id, includeSubmenus) and the mask.
#define MIS_TEXT 0x0001
#define MIS_SEPARATOR 0x0004
#define MIS_SUBMENU 0x0010
#define MIS_SYSCOMMAND 0x0040
#define MIA_CHECKED 0x2000
#define MIA_DISABLED 0x4000
#define MIT_NONE 0xFFFF

// System pointers.
#define SPTR_ARROW 1

struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
};

HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG queueSize);
BOOL WinDestroyMsgQueue(HMQ hmq);

BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP windowProc, ULONG classStyle, ULONG windowWords);
// Creates a frame with the controls the flags ask for and, if clientClass is
// given, its client (id FID_CLIENT), which gets WM_CREATE once the menu exists.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* frameFlags, PCSZ clientClass, PCSZ title,
                        ULONG clientStyle, HMODULE module, ULONG resourceId, HWND* client);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);

BOOL WinGetMsg(HAB hab, QMSG* qmsg, HWND filter, ULONG firstMsg, ULONG lastMsg);
MRESULT WinDispatchMsg(HAB hab, QMSG* qmsg);
// Any thread may post; the message is dispatched on the GUI thread.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

HWND WinQueryWindow(HWND hwnd, LONG cmd);
HWND WinWindowFromID(HWND parent, ULONG id);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
#define QWS_ID (-1)
HAB WinQueryAnchorBlock(HWND hwnd);
BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect);
BOOL WinSetWindowText(HWND hwnd, PCSZ text);
LONG WinQueryWindowText(HWND hwnd, LONG bufferLength, char* buffer);

BOOL WinSetCapture(HWND desktop, HWND hwnd);
HWND WinQueryCapture(HWND desktop);
HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL copy);
BOOL WinSetPointer(HWND desktop, HPOINTER pointer);
HPOINTER WinQueryPointer(HWND desktop);
BOOL WinDestroyPointer(HPOINTER pointer);
BOOL WinSetFocus(HWND desktop, HWND hwnd);
HWND WinQueryFocus(HWND desktop);
BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);

// Presentation spaces of a window; WinGetPS may be called from any thread.
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* updateRect);
BOOL WinEndPaint(HPS hps);
BOOL WinInvalidateRegion(HWND hwnd, HRGN region, BOOL includeChildren);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren);

// Timers: WM_TIMER with the timer's id in the low word of mp1, every
// timeoutMs milliseconds on the GUI thread, until stopped or the window ends.
// Starting a running timer again sets its period anew. Returns the id, or 0.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG timerId, ULONG timeoutMs);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG timerId);

// Dialogs, controls and message boxes; the help manager.
#include "platform/pmdialog.h"
#include "platform/pmhelp.h"
