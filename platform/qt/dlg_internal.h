// The dialog side of the layer: dialog and control state, the control widgets'
// common base, and the hooks of the testing interface.
#pragma once

#include <QKeyEvent>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "platform/qt/win_internal.h"

class QButtonGroup;
class QEventLoop;

struct DialogState {
    const DialogTemplate* resource = nullptr;
    HMODULE module = nullptr;
    QEventLoop* loop = nullptr;
    bool dismissed = false;
    ULONG result = 0;
    // The exclusive button group of each radio group, by group number.
    std::map<int, QButtonGroup*> radioGroups;
};

struct ControlState {
    HWND dialog = NULLHANDLE;
    const DialogItemResource* item = nullptr;
    // Controls from one WS_GROUP control up to the next share a number.
    int group = 0;
    // The Qt key event whose WM_CHAR report is under way; the class procedure
    // hands it to the widget, so that only reports that reach the class
    // procedure reach the widget.
    QKeyEvent* pendingKey = nullptr;
    // Entry fields: changed since EM_QUERYCHANGED last asked.
    bool changed = false;
};

// What every control widget offers the class procedures.
class ControlWidget {
public:
    virtual ~ControlWidget() = default;
    // Lets the widget act on a key event itself; true if it used the key.
    virtual bool deliverKey(QKeyEvent* event) = 0;
    // The window record is going away: from now on the widget reports nothing.
    virtual void detach() = 0;
    virtual void setControlText(const QString& text) = 0;
};

// Reports a key event of a control's widget as WM_CHAR to the control's
// procedure; F1 becomes a help request instead.
void reportControlKey(HWND control, QKeyEvent* event);
// The WM_CHAR parameters of a key event. KC_CHAR is set whenever the key
// would type its character into an entry field, Alt or AltGr held or not;
// only Ctrl without Alt makes it a command (KC_CHAR not set), so that commands
// such as Ctrl+V pass character filters. Characters beyond Latin-1 are
// reported with their own code, above 0xFF.
void keyMessageParams(const QKeyEvent* event, bool pressed, MPARAM* mp1, MPARAM* mp2);

// Keeps, for every key, the widget that its last press went to, whichever
// window of the program that was; installed once, by the first control.
void watchKeyPresses();
bool lastPressWentTo(const QWidget* widget, int key);

// Sends WM_SETFOCUS to a control as its widget gains or loses the focus.
void reportControlFocus(HWND control, bool gained);

template <class Base>
class ControlWidgetOf : public Base, public ControlWidget {
public:
    ControlWidgetOf(HWND hwnd, QWidget* parent) : Base(parent), hwnd_(hwnd) { watchKeyPresses(); }

    bool deliverKey(QKeyEvent* event) override {
        event->accept();
        Base::event(event);
        return event->isAccepted();
    }
    void detach() override { hwnd_ = NULLHANDLE; }
    HWND hwnd() const { return isLiveWindow(hwnd_) ? hwnd_ : NULLHANDLE; }

protected:
    bool event(QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && hwnd()) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The release of a key whose press went elsewhere (to a message
            // box that closed at the press, say) is not this control's.
            if (type == QEvent::KeyPress || lastPressWentTo(this, key->key())) reportControlKey(hwnd_, key);
            return true;
        }
        const bool handled = Base::event(event);
        if ((type == QEvent::FocusIn || type == QEvent::FocusOut) && hwnd())
            reportControlFocus(hwnd_, type == QEvent::FocusIn);
        return handled;
    }

private:
    HWND hwnd_;
};

// Dialog units in logical pixels, from the dialog font.
struct DialogUnits {
    double x;
    double y;
};
DialogUnits dialogUnits();

// Creates a control of a dialog from its template item, with its widget as a
// child of the dialog's widget; null for an unknown class.
HWND createControl(HWND dialog, const DialogItemResource& item, int group, const QRect& rect);

// The class procedures.
MRESULT entryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT buttonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT staticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT sliderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
QWidget* createSliderWidget(HWND hwnd, QWidget* parent);
MRESULT listBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
QWidget* createListBoxWidget(HWND hwnd, QWidget* parent);
// A list box's place: the template rectangle, made a whole number of rows
// tall unless LS_NOADJUSTPOS says otherwise.
QRect listBoxRect(QWidget* widget, ULONG style, const QRect& rect);

// A key report the control does not use goes to its dialog.
MRESULT passKeyToDialog(HWND control, MPARAM mp1, MPARAM mp2);
// Gives the pending key event to the control's widget; if the widget leaves
// it, the report goes on to the dialog.
MRESULT passKeyToWidget(HWND control, MPARAM mp1, MPARAM mp2);
// WM_CONTROL to the control's owner.
void notifyOwner(HWND control, USHORT code);

// Push buttons: a command to the dialog, or a help request for BS_HELP.
void pressPushButton(HWND button, bool byPointer);
bool isPushButton(HWND hwnd);
bool isRadioButton(HWND hwnd);
// Radio buttons of the control's group, in template order.
std::vector<HWND> radioGroupOf(HWND control);

// Focus movement inside a dialog: Tab order, and the arrow keys inside a group.
void moveTabFocus(HWND dialog, bool forward);
void moveGroupFocus(HWND dialog, bool forward);
HWND focusedControl(HWND dialog);
// Open dialogs, innermost last.
const std::vector<HWND>& openDialogs();

// A request for help from a dialog: the help manager's hook if it serves the
// window, WM_HELP to the dialog otherwise.
void requestDialogHelp(HWND dialog, HWND from, bool button, USHORT source);

// Points of a slider for tests, in the widget's coordinates.
QPoint sliderArmCenter(HWND slider);
QPoint sliderPositionPoint(HWND slider, LONG position);
QPoint sliderArrowCenter(HWND slider, int direction);
// The pel of a tick mark nearest the shaft, in device pels from the widget's
// top-left corner.
QPoint sliderTickBase(HWND slider, LONG tick);

// Hooks of the testing interface. A test hook may answer a message box without
// showing it; every box, answered so or shown, is reported afterwards.
struct MessageBoxCall {
    HWND parent;
    HWND owner;
    std::string text;
    std::string caption;
    ULONG windowId;
    ULONG style;
};
extern bool (*messageBoxAnswerHook)(const MessageBoxCall& call, ULONG* answer);
extern void (*messageBoxDoneHook)(const MessageBoxCall& call, ULONG answer);
// Called inside a real message box's loop once it is open.
extern void (*messageBoxShownHook)(QWidget* box);
// Called inside a dialog's modal loop once WM_INITDLG has run.
extern void (*dialogInitializedHook)(HWND dialog, ULONG dialogId);
