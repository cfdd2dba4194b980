// Key reports of controls: WM_CHAR to the control's procedure before the
// control's widget sees the key.
#include "platform/qt/dlg_internal.h"

namespace {

// The character a key event types, 0 for none.
USHORT characterOf(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7f && text[0].unicode() < 0x100)
        return text[0].unicode();
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const bool upper = event->modifiers() & Qt::ShiftModifier;
        return static_cast<USHORT>((upper ? 'A' : 'a') + (key - Qt::Key_A));
    }
    if (key >= 0x20 && key < 0x7f) return static_cast<USHORT>(key);
    return 0;
}

}  // namespace

USHORT virtualKeyOfQtKey(int key) {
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

void keyMessageParams(const QKeyEvent* event, bool pressed, MPARAM* mp1, MPARAM* mp2) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const USHORT vk = virtualKeyOfQtKey(event->key());
    const USHORT ch = characterOf(event);
    const bool command = modifiers & (Qt::ControlModifier | Qt::AltModifier);
    USHORT fs = KC_SCANCODE;
    if (ch && !command) fs |= KC_CHAR;
    if (vk) fs |= KC_VIRTUALKEY;
    if (modifiers & Qt::ShiftModifier) fs |= KC_SHIFT;
    if (modifiers & Qt::ControlModifier) fs |= KC_CTRL;
    if (modifiers & Qt::AltModifier) fs |= KC_ALT;
    if (!pressed) fs |= KC_KEYUP;
    if (event->isAutoRepeat()) fs |= KC_PREVDOWN;
    const USHORT repeatAndScan = static_cast<USHORT>(1 | ((event->nativeScanCode() & 0xff) << 8));
    *mp1 = MPFROM2SHORT(fs, repeatAndScan);
    *mp2 = MPFROM2SHORT(ch, vk);
}

void reportControlKey(HWND control, QKeyEvent* event) {
    const bool pressed = event->type() == QEvent::KeyPress;
    // F1 asks for help, as the system's own accelerator does.
    if (event->key() == Qt::Key_F1 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (pressed) requestDialogHelp(control->controlState->dialog, control, false, CMDSRC_ACCELERATOR);
        return;
    }
    MPARAM mp1;
    MPARAM mp2;
    keyMessageParams(event, pressed, &mp1, &mp2);
    // The state outlives the call even if the procedure ends the dialog.
    const std::shared_ptr<ControlState> state = control->controlState;
    QKeyEvent* outer = state->pendingKey;
    state->pendingKey = event;
    WinSendMsg(control, WM_CHAR, mp1, mp2);
    state->pendingKey = outer;
}
