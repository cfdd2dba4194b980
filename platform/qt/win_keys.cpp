// Keyboard input: accelerator tables first, then WM_CHAR to the focus window.
#include <QKeyEvent>

#include "platform/qt/win_internal.h"

USHORT virtualKeyOfQtKey(int key) {
    // F1 to F12 map by offset, so Key_F5 gives VK_F1 + 4; keys not listed below give 0.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<USHORT>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Escape: return VK_ESC;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backtab: return VK_BACKTAB;
    case Qt::Key_Backspace: return VK_BACKSPACE;
    case Qt::Key_Return: return VK_NEWLINE;
    case Qt::Key_Enter: return VK_ENTER;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_PRINTSCRN;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PAGEUP;
    case Qt::Key_PageDown: return VK_PAGEDOWN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CTRL;
    case Qt::Key_Alt: return VK_ALT;
    case Qt::Key_AltGr: return VK_ALTGRAF;
    case Qt::Key_CapsLock: return VK_CAPSLOCK;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCRLLOCK;
    case Qt::Key_Space: return VK_SPACE;
    default: return 0;
    }
}

// With Alt or Ctrl held some systems report no text, so letters and other
// ASCII keys fall back on the key code.
USHORT characterOfKey(const QKeyEvent* event) {
    const QString text = event->text();
    // Text counts only as one printable Latin-1 character; control codes below 0x20 and DEL fall
    // through to the key code.
    if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7f && text[0].unicode() < 0x100)
        return text[0].unicode();
    const int key = event->key();
    // Example: Ctrl+Shift+C with no text gives 'C', and without Shift 'c'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const bool upper = event->modifiers() & Qt::ShiftModifier;
        return static_cast<USHORT>((upper ? 'A' : 'a') + (key - Qt::Key_A));
    }
    // Other printable ASCII keys equal their character code, so Key_1 gives '1'.
    if (key >= 0x20 && key < 0x7f) return static_cast<USHORT>(key);
    return 0;
}

namespace {

// Folds ASCII capitals only, so character accelerators ignore case.
USHORT folded(USHORT c) { return (c >= 'A' && c <= 'Z') ? static_cast<USHORT>(c - 'A' + 'a') : c; }

bool entryMatches(const ACCEL& entry, USHORT vk, USHORT ch, Qt::KeyboardModifiers modifiers) {
    // All three modifiers must match exactly: Ctrl+Shift+X does not match an entry with only
    // AF_CONTROL.
    if (bool(entry.fs & AF_SHIFT) != bool(modifiers & Qt::ShiftModifier)) return false;
    if (bool(entry.fs & AF_CONTROL) != bool(modifiers & Qt::ControlModifier)) return false;
    if (bool(entry.fs & AF_ALT) != bool(modifiers & Qt::AltModifier)) return false;
    // A virtual-key entry needs a key with a virtual code, a character entry a key that types one;
    // an entry with neither flag never matches.
    if (entry.fs & AF_VIRTUALKEY) return vk != 0 && vk == entry.key;
    if (entry.fs & AF_CHAR) return ch != 0 && folded(ch) == folded(entry.key);
    return false;
}

// An accelerator whose command is a disabled menu item does nothing, as a
// click on that item would do nothing.
bool commandDisabled(HWND frame, USHORT cmd) {
    HWND menu = WinWindowFromID(frame, FID_MENU);
    if (!menu) return false;
    // Asks the menu for the item's disabled attribute, with TRUE searching submenus too.
    const MRESULT attr = WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(cmd, TRUE), MPFROMSHORT(MIA_DISABLED));
    return (SHORT1FROMMR(attr) & MIA_DISABLED) != 0;
}

}  // namespace

HelpRequestHandler helpRequestHandler = nullptr;

bool matchesAccelerator(HWND frame, const QKeyEvent* event, USHORT* cmd, bool* system) {
    // No live frame or no accelerator table means no match.
    if (!isLiveWindow(frame) || !frame->accelTable) return false;
    const USHORT vk = virtualKeyOfQtKey(event->key());
    const USHORT ch = characterOfKey(event);
    // The keypad flag is dropped so keypad keys match like their main-keyboard twins.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The first matching entry in table order wins.
    for (const ACCEL& entry : frame->accelTable->entries) {
        if (entryMatches(entry, vk, ch, modifiers)) {
            *cmd = entry.cmd;
            *system = entry.cmd >= 0x8000;
            return true;
        }
    }
    return false;
}

bool translateKey(HWND hwnd, const QKeyEvent* event, bool pressed) {
    if (!isLiveWindow(hwnd)) return false;
    // Accelerators are checked on presses only; a release goes on to WM_CHAR.
    if (pressed) {
        USHORT cmd;
        bool system;
        HWND frame = frameOf(hwnd);
        if (matchesAccelerator(frame, event, &cmd, &system)) {
            if (!commandDisabled(frame, cmd))
                WinSendMsg(frame, system ? WM_SYSCOMMAND : WM_COMMAND, MPFROMSHORT(cmd),
                           MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
            // A matched accelerator consumes the key even when its command is disabled, so it
            // never also arrives as WM_CHAR.
            return true;
        }
    }
    const USHORT vk = virtualKeyOfQtKey(event->key());
    // F1 asks the help manager, as the system's own accelerator does.
    if (vk == VK_F1 && event->modifiers() == Qt::NoModifier && helpRequestHandler) {
        // Both press and release of a bare F1 are consumed, but only the press asks for help.
        if (pressed) helpRequestHandler(hwnd, HelpRequest::Key, 0);
        return true;
    }
    const USHORT ch = characterOfKey(event);
    USHORT fs = KC_SCANCODE;
    if (ch) fs |= KC_CHAR;
    if (vk) fs |= KC_VIRTUALKEY;
    if (event->modifiers() & Qt::ShiftModifier) fs |= KC_SHIFT;
    if (event->modifiers() & Qt::ControlModifier) fs |= KC_CTRL;
    if (event->modifiers() & Qt::AltModifier) fs |= KC_ALT;
    if (!pressed) fs |= KC_KEYUP;
    if (event->isAutoRepeat()) fs |= KC_PREVDOWN;
    // The repeat count is always 1 and the scan code's low byte goes above it, so scan code 0x1E
    // gives 0x1E01.
    const USHORT repeatAndScan = static_cast<USHORT>(1 | ((event->nativeScanCode() & 0xff) << 8));
    const MRESULT handled = WinSendMsg(hwnd, WM_CHAR, MPFROM2SHORT(fs, repeatAndScan), MPFROM2SHORT(ch, vk));
    // The key counts as consumed only when the window procedure returns non-null.
    return handled != nullptr;
}
