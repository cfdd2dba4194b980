// Key reports of controls: WM_CHAR to the control's procedure before the
// control's widget sees the key.
#include <QApplication>
#include <QPointer>

#include "platform/qt/dlg_internal.h"

namespace {

// Sees every key press of the program before its receiver does. Propagation
// to a parent counts as going to the parent.
class KeyPressWatch : public QObject {
public:
    using QObject::QObject;
    bool wentTo(const QWidget* widget, int key) const {
        const auto found = lastReceiver_.find(key);
        return found != lastReceiver_.end() && found->second == widget;
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && receiver->isWidgetType())
            lastReceiver_[static_cast<QKeyEvent*>(event)->key()] = receiver;
        return false;
    }

private:
    std::map<int, QPointer<QObject>> lastReceiver_;
};

QPointer<KeyPressWatch> keyPressWatch;

// The character a key types in a control. Text beyond Latin-1 (the euro
// sign, Cyrillic, Greek) keeps its own code, above 0xFF, so that a character
// filter sees that it is none of the characters it lets through.
USHORT typedCharacter(const QKeyEvent* event) {
    const QString text = event->text();
    if (!text.isEmpty() && text[0].unicode() > 0xFF) return text[0].unicode();
    return characterOfKey(event);
}

// Ctrl on its own makes a key a command (Ctrl+V pastes); with Alt too it is
// AltGr on some systems, and Alt alone still types in an entry field, so both
// of those type their character.
bool typesCharacter(Qt::KeyboardModifiers modifiers) {
    return !(modifiers & Qt::ControlModifier) || (modifiers & Qt::AltModifier);
}

}  // namespace

void watchKeyPresses() {
    if (keyPressWatch || !qApp) return;
    keyPressWatch = new KeyPressWatch(qApp);
    qApp->installEventFilter(keyPressWatch);
}

bool lastPressWentTo(const QWidget* widget, int key) { return keyPressWatch && keyPressWatch->wentTo(widget, key); }

void keyMessageParams(const QKeyEvent* event, bool pressed, MPARAM* mp1, MPARAM* mp2) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const USHORT vk = virtualKeyOfQtKey(event->key());
    const USHORT ch = typedCharacter(event);
    USHORT fs = KC_SCANCODE;
    if (ch && typesCharacter(modifiers)) fs |= KC_CHAR;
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
