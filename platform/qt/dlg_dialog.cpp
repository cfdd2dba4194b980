// Modal dialogs from templates: loading, the modal loop, the default dialog
// procedure, the dialog-item calls and the focus movement inside a dialog.
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "platform/qt/dlg_internal.h"

// Called once a modal dialog has been initialized and shown, from within its event loop, with the
// dialog and its template id; it is skipped if the dialog was dismissed or destroyed meanwhile.
void (*dialogInitializedHook)(HWND dialog, ULONG dialogId) = nullptr;

namespace {

// Dialogs in the order their WinDlgBox calls began, each removed when its call ends, so nested
// dialogs stack here for openDialogs.
std::vector<HWND> dialogStack;

class DialogWidget : public QWidget {
public:
    DialogWidget(HWND dialog, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), dialog_(dialog) {}
    // After detach the widget forwards nothing to the dialog procedure.
    void detach() { dialog_ = NULLHANDLE; }

protected:
    // The window manager's close button is the system menu's Close.
    void closeEvent(QCloseEvent* event) override {
        // Qt never closes the window by itself; the dialog procedure decides through WM_SYSCOMMAND
        // whether it goes.
        event->ignore();
        if (live()) WinSendMsg(dialog_, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    }
    // Keys reach the dialog itself only when no control has the focus.
    void keyPressEvent(QKeyEvent* event) override { reportKey(event, true); }
    void keyReleaseEvent(QKeyEvent* event) override { reportKey(event, false); }
    // Tab order is template order, whatever Qt's focus chain says.
    bool focusNextPrevChild(bool next) override {
        if (live()) moveTabFocus(dialog_, next);
        // Returning true tells Qt that the move was handled, so Qt's own focus chain is never
        // used.
        return true;
    }

private:
    bool live() const { return isLiveWindow(dialog_); }
    void reportKey(QKeyEvent* event, bool pressed) {
        if (!live()) return;
        // Unmodified F1 asks for help on the dialog instead of reaching its procedure; its release
        // is dropped.
        if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
            if (pressed) requestDialogHelp(dialog_, dialog_, false, CMDSRC_ACCELERATOR);
            return;
        }
        MPARAM mp1;
        MPARAM mp2;
        // keyMessageParams packs the key into the two WM_CHAR parameters in the form that
        // defaultDialogChar reads.
        keyMessageParams(event, pressed, &mp1, &mp2);
        WinSendMsg(dialog_, WM_CHAR, mp1, mp2);
    }

    // Null once detached; live() checks it before each use.
    HWND dialog_;
};

// The template is looked up by id among the dialogs of the resource set that moduleOrProgram gives
// for module; null if no id matches.
const DialogTemplate* findTemplate(HMODULE module, ULONG id) {
    for (const DialogTemplate& resource : moduleOrProgram(module).dialogs)
        if (resource.id == id) return &resource;
    return nullptr;
}

bool canTakeFocus(HWND control) {
    if (!isLiveWindow(control) || !control->widget || !control->controlState) return false;
    const QWidget* widget = control->widget;
    // A control counts only if it could take the focus now: shown within its window, enabled and
    // with a focus policy.
    return widget->isVisibleTo(widget->window()) && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

bool isTabStop(HWND control) {
    if (!canTakeFocus(control) || !(control->style & WS_TABSTOP)) return false;
    // In a radio group only the checked button is a stop (the first one if
    // none is checked), so Tab leaves the group in one step.
    if (!isRadioButton(control)) return true;
    const std::vector<HWND> group = radioGroupOf(control);
    // BM_QUERYCHECK goes through the control's procedure, so the answer of a subclassed procedure
    // counts.
    for (HWND radio : group)
        if (SHORT1FROMMR(WinSendMsg(radio, BM_QUERYCHECK, MPVOID, MPVOID))) return radio == control;
    // With no button checked, the stop is the first member that can take the focus and has
    // WS_TABSTOP.
    for (HWND radio : group)
        if (canTakeFocus(radio) && (radio->style & WS_TABSTOP)) return radio == control;
    return false;
}

void giveFocus(HWND control, Qt::FocusReason reason) {
    // Activating the window first makes the focus change take effect when the dialog is not the
    // active window.
    control->widget->window()->activateWindow();
    control->widget->setFocus(reason);
}

// Disabled push buttons are never pressed by Enter, as the focused button or as the default.
bool isEnabledPushButton(HWND control) { return isPushButton(control) && control->widget && control->widget->isEnabled(); }

// The button that Enter presses when the focus is not on a push button: the
// one with BS_DEFAULT, or else the first one in template order that is not a
// help button, which is how a dialog's buttons begin with OK.
HWND defaultButton(HWND dialog) {
    for (HWND child : dialog->children)
        if (isEnabledPushButton(child) && (child->style & BS_DEFAULT)) return child;
    for (HWND child : dialog->children)
        if (isEnabledPushButton(child) && !(child->style & BS_HELP)) return child;
    return NULLHANDLE;
}

// Where the dialog goes: its template position from the bottom-left corner of
// the owner's window, or of the screen, kept on the screen.
QPoint dialogPosition(const DialogTemplate& resource, const QWidget* ownerTop, QSize size, DialogUnits units) {
    // Without an owner the primary screen is used; with no screen at all a fixed 1024×768 area is
    // assumed.
    const QScreen* screen = ownerTop ? ownerTop->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect area = ownerTop ? ownerTop->geometry() : available;
    // Template y counts up from the bottom edge: with the area's bottom at 767, y 20 at 2 pixels
    // per unit and a height of 200, the top is 768 − 40 − 200 = 528.
    QPoint topLeft(area.left() + static_cast<int>(std::lround(resource.x * units.x)),
                   area.bottom() + 1 - static_cast<int>(std::lround(resource.y * units.y)) - size.height());
    // Clamped so the dialog lies inside the available area; a dialog larger than the area is
    // pinned to its left or top edge.
    topLeft.setX(std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
    topLeft.setY(std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    return topLeft;
}

// A template rectangle in the dialog's widget: bottom-left origin in dialog
// units to top-left origin in pixels, each edge rounded on its own so that
// neighbours share edges.
QRect itemRect(const DialogItemResource& item, int dialogHeight, DialogUnits units) {
    // Rounding each edge, not each size: at 1.5 pixels per unit, items spanning x 0–3 and 3–6
    // become pixels 0–5 (4.5 rounds to 5) and 5–9, which touch.
    const int left = static_cast<int>(std::lround(item.x * units.x));
    const int right = static_cast<int>(std::lround((item.x + item.cx) * units.x));
    const int bottom = dialogHeight - static_cast<int>(std::lround(item.y * units.y));
    // The top comes from the item's upper edge, y + cy, flipped against the dialog height.
    const int top = dialogHeight - static_cast<int>(std::lround((item.y + item.cy) * units.y));
    return QRect(left, top, right - left, bottom - top);
}

// Builds the record and the widget, registers the dialog, then creates each control in template
// order; the widget is not shown here.
HWND loadDialog(HWND parent, HWND owner, PFNWP dlgProc, HMODULE module, const DialogTemplate& resource) {
    auto* dialog = new WindowRec;
    dialog->kind = WindowKind::Dialog;
    dialog->className = WC_FRAME;
    dialog->proc = dlgProc;
    dialog->style = resource.style;
    dialog->id = static_cast<USHORT>(resource.id);
    // A null parent means the desktop; an owner that is no longer live is dropped.
    dialog->parent = parent ? parent : HWND_DESKTOP;
    dialog->owner = isLiveWindow(owner) ? owner : NULLHANDLE;
    dialog->text = resource.title ? resource.title : "";
    dialog->dialogState = std::make_shared<DialogState>();
    dialog->dialogState->resource = &resource;
    dialog->dialogState->module = module;

    // The owner's top-level window becomes the Qt parent, so the dialog blocks only that window;
    // without an owner it blocks the whole application.
    QWidget* ownerTop = dialog->owner && dialog->owner->widget ? dialog->owner->widget->window() : nullptr;
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // Without FCF_SYSMENU the title bar gets neither system menu nor close button, as only the
    // title hint is set.
    if (resource.frameFlags & FCF_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    auto* widget = new DialogWidget(dialog, ownerTop, flags);
    widget->setWindowTitle(QString::fromUtf8(dialog->text.c_str()));
    widget->setWindowModality(ownerTop ? Qt::WindowModal : Qt::ApplicationModal);
    const DialogUnits units = dialogUnits();
    const QSize size(static_cast<int>(std::lround(resource.cx * units.x)), static_cast<int>(std::lround(resource.cy * units.y)));
    // The fixed size keeps the dialog from being resized, so the control geometry computed in
    // pixels stays right.
    widget->setFixedSize(size);
    widget->move(dialogPosition(resource, ownerTop, size, units));
    dialog->widget = widget;
    registerWindow(dialog);

    int group = 0;
    for (const DialogItemResource& item : resource.items) {
        // Each WS_GROUP item starts a new group that includes itself; items before the first such
        // item share group 0.
        if (item.style & WS_GROUP) ++group;
        createControl(dialog, item, group, itemRect(item, size.height(), units));
    }
    return dialog;
}

// All control widgets and the dialog widget are detached before the window is destroyed, so Qt
// events arriving meanwhile find no handle to call into.
void destroyDialog(HWND dialog) {
    for (HWND child : dialog->children)
        if (auto* control = dynamic_cast<ControlWidget*>(child->widget.data())) control->detach();
    if (auto* widget = dynamic_cast<DialogWidget*>(dialog->widget.data())) widget->detach();
    WinDestroyWindow(dialog);
}

MRESULT defaultDialogChar(HWND dialog, MPARAM mp1, MPARAM mp2) {
    const USHORT fs = SHORT1FROMMP(mp1);
    const USHORT vk = SHORT2FROMMP(mp2);
    // Only virtual key presses without Ctrl or Alt are handled; releases, characters and chorded
    // keys return FALSE.
    if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY) || (fs & (KC_CTRL | KC_ALT))) return MRFROMLONG(FALSE);
    switch (vk) {
    case VK_ESC:
        WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return MRFROMLONG(TRUE);
    case VK_NEWLINE:
    case VK_ENTER: {
        HWND button = focusedControl(dialog);
        // Enter presses the focused push button if there is one, else the default button; with
        // neither the key is unhandled.
        if (!isPushButton(button)) button = defaultButton(dialog);
        if (!button) return MRFROMLONG(FALSE);
        pressPushButton(button, false);
        return MRFROMLONG(TRUE);
    }
    case VK_TAB:
        // Tab with Shift moves backward, as Back Tab always does.
        moveTabFocus(dialog, !(fs & KC_SHIFT));
        return MRFROMLONG(TRUE);
    case VK_BACKTAB:
        moveTabFocus(dialog, false);
        return MRFROMLONG(TRUE);
    case VK_LEFT:
    case VK_UP:
        // Arrows that no control handled move the focus within the current group, wrapping at its
        // ends.
        moveGroupFocus(dialog, false);
        return MRFROMLONG(TRUE);
    case VK_RIGHT:
    case VK_DOWN:
        moveGroupFocus(dialog, true);
        return MRFROMLONG(TRUE);
    default:
        return MRFROMLONG(FALSE);
    }
}

}  // namespace

// A horizontal unit is a quarter of the average character width, a vertical one an eighth of the
// line height; a font with no average width uses the advance of 'x'. A 7-pixel width and 16-pixel
// height give 1.75 × 2 pixels per unit.
DialogUnits dialogUnits() {
    const QFontMetricsF metrics(QApplication::font());
    double width = metrics.averageCharWidth();
    if (width <= 0) width = metrics.horizontalAdvance(QLatin1Char('x'));
    return {width / 4.0, metrics.height() / 8.0};
}

const std::vector<HWND>& openDialogs() { return dialogStack; }

// Maps the Qt focus widget back to one of this dialog's controls; focus anywhere else, or nowhere,
// gives NULLHANDLE.
HWND focusedControl(HWND dialog) {
    if (!isLiveWindow(dialog) || !dialog->widget) return NULLHANDLE;
    const QWidget* focus = dialog->widget->focusWidget();
    if (!focus) return NULLHANDLE;
    for (HWND child : dialog->children)
        if (child->widget == focus) return child;
    return NULLHANDLE;
}

void moveTabFocus(HWND dialog, bool forward) {
    const std::vector<HWND>& children = dialog->children;
    const int count = static_cast<int>(children.size());
    if (count == 0) return;
    const auto current = std::find(children.begin(), children.end(), focusedControl(dialog));
    // With no focused control the search starts just outside the list, so forward finds the first
    // stop and backward the last.
    const int start = current == children.end() ? (forward ? -1 : count) : static_cast<int>(current - children.begin());
    // Each child is visited once, ending at the current one; if no child is a stop, the focus
    // stays where it is.
    for (int step = 1; step <= count; ++step) {
        const int index = ((start + (forward ? step : -step)) % count + count) % count;
        if (isTabStop(children[index])) {
            giveFocus(children[index], forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void moveGroupFocus(HWND dialog, bool forward) {
    HWND current = focusedControl(dialog);
    if (!current) return;
    std::vector<HWND> members;
    // Members share the current control's group and can take the focus; the current control is
    // kept even if it cannot, so its position is known.
    for (HWND child : dialog->children)
        if (child->controlState && child->controlState->group == current->controlState->group && (child == current || canTakeFocus(child)))
            members.push_back(child);
    const auto at = std::find(members.begin(), members.end(), current);
    const int count = static_cast<int>(members.size());
    const int index = static_cast<int>(at - members.begin());
    HWND next = members[((index + (forward ? 1 : -1)) % count + count) % count];
    // In a group of one the focus stays where it is.
    if (next != current) giveFocus(next, Qt::OtherFocusReason);
}

void requestDialogHelp(HWND dialog, HWND from, bool button, USHORT source) {
    if (!isLiveWindow(dialog)) return;
    // A button request carries the button's id and is raised for the dialog; a key request carries
    // 0 and names the window that had the key.
    const ULONG id = button ? from->id : 0;
    // A handler that returns true consumes the request; otherwise the dialog receives WM_HELP with
    // the id and the source.
    if (helpRequestHandler && helpRequestHandler(button ? dialog : from, button ? HelpRequest::Button : HelpRequest::Key, id))
        return;
    WinSendMsg(dialog, WM_HELP, MPFROMSHORT(id), MPFROM2SHORT(source, FALSE));
}

// Returns DID_ERROR for a missing template or procedure; otherwise runs a nested event loop until
// WinDismissDlg and returns the result given to it.
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dlgProc, HMODULE module, ULONG dialogId, PVOID createParams) {
    const DialogTemplate* resource = findTemplate(module, dialogId);
    if (!resource || !dlgProc) return DID_ERROR;
    releaseHeldButtons();
    HWND dialog = loadDialog(parent, owner, dlgProc, module, *resource);
    // Holding the state here keeps the result readable after the dialog window is destroyed,
    // whether by its procedure or below.
    const std::shared_ptr<DialogState> state = dialog->dialogState;
    // QPointer notices if the owner window or its focus widget is deleted while the dialog runs,
    // before they are used to restore the focus.
    QPointer<QWidget> ownerTop = dialog->widget->parentWidget();
    QPointer<QWidget> ownerFocus = ownerTop ? ownerTop->focusWidget() : nullptr;

    // The window is shown before WM_INITDLG so that the focus the procedure
    // sets holds; nothing is painted before the procedure returns.
    dialog->widget->show();
    dialogStack.push_back(dialog);
    HWND first = NULLHANDLE;
    // The first tab stop in template order goes to WM_INITDLG in mp1, null if there is none.
    for (HWND child : dialog->children) {
        if (isTabStop(child)) {
            first = child;
            break;
        }
    }
    // A procedure that sets the focus itself returns nonzero, and the default focus is then not
    // applied.
    const MRESULT focusSet = WinSendMsg(dialog, WM_INITDLG, MPFROMHWND(first), MPFROMP(createParams));
    // The procedure may dismiss or destroy the dialog during WM_INITDLG; the loop is then skipped
    // entirely.
    if (!state->dismissed && isLiveWindow(dialog)) {
        if (!focusSet && first) giveFocus(first, Qt::OtherFocusReason);
        dialog->widget->raise();
        dialog->widget->activateWindow();
        if (dialogInitializedHook) {
            // A zero timer runs the hook from inside the modal loop once pending events are
            // processed; the checks repeat because the dialog may be gone by then.
            QTimer::singleShot(0, dialog->widget, [dialog, dialogId] {
                if (isLiveWindow(dialog) && !dialog->dialogState->dismissed) dialogInitializedHook(dialog, dialogId);
            });
        }
        QEventLoop loop;
        // The pointer lets WinDismissDlg exit this loop; it is cleared again because the loop
        // lives on this stack frame while the state outlives it.
        state->loop = &loop;
        loop.exec();
        state->loop = nullptr;
    }
    // The dialog is removed by value rather than popped, which holds whatever order nested dialogs
    // finish in.
    dialogStack.erase(std::remove(dialogStack.begin(), dialogStack.end(), dialog), dialogStack.end());
    // Destroyed here only if still live, since the procedure may already have destroyed it.
    if (isLiveWindow(dialog)) destroyDialog(dialog);
    // The focus goes back to the widget that had it in the owner before the dialog opened.
    if (ownerTop) {
        ownerTop->activateWindow();
        if (ownerFocus) ownerFocus->setFocus(Qt::ActiveWindowFocusReason);
    }
    return state->result;
}

BOOL WinDismissDlg(HWND hwnd, ULONG result) {
    // Only dialogs carry dialog state; any other window gets FALSE.
    if (!isLiveWindow(hwnd) || !hwnd->dialogState) return FALSE;
    DialogState& state = *hwnd->dialogState;
    state.dismissed = true;
    state.result = result;
    // Hiding at once makes the dismissal visible even before WinDlgBox's loop returns, for example
    // when dismissed during WM_INITDLG.
    if (hwnd->widget) hwnd->widget->hide();
    // With no loop running yet, as during WM_INITDLG, only the flag is set and WinDlgBox then
    // skips its loop.
    if (state.loop) state.loop->exit(0);
    return TRUE;
}

MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!isLiveWindow(hwnd)) return nullptr;
    switch (msg) {
    case WM_INITDLG:
        // FALSE tells WinDlgBox that the focus was not set, so it gives the focus to the first tab
        // stop.
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        // Any command, not only OK or Cancel, ends the dialog with the command's id as result.
        WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_SYSCOMMAND:
        // Close reaches DID_CANCEL by way of WM_CLOSE and then WM_COMMAND, so a procedure can
        // intercept at either step.
        if (SHORT1FROMMP(mp1) == SC_CLOSE) WinSendMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
        return nullptr;
    case WM_CLOSE:
        WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return nullptr;
    case WM_CHAR:
        return defaultDialogChar(hwnd, mp1, mp2);
    default:
        return nullptr;
    }
}

MRESULT WinSendDlgItemMsg(HWND dialog, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinSendMsg(WinWindowFromID(dialog, id), msg, mp1, mp2);
}

BOOL WinSetDlgItemText(HWND dialog, ULONG id, PCSZ text) {
    HWND item = WinWindowFromID(dialog, id);
    if (!item) return FALSE;
    // The record takes the text even for a control whose widget does not show it; a null text
    // becomes empty.
    item->text = text ? text : "";
    // Each widget shows the text its own way: entry fields scroll to the start, buttons convert
    // mnemonics, icons ignore it.
    if (auto* control = dynamic_cast<ControlWidget*>(item->widget.data()))
        control->setControlText(QString::fromUtf8(item->text.c_str()));
    return TRUE;
}

LONG WinQueryDlgItemText(HWND dialog, ULONG id, LONG bufferLength, char* buffer) {
    HWND item = WinWindowFromID(dialog, id);
    if (!item) {
        // An unknown id empties the buffer when it has room for a terminator and returns 0.
        if (buffer && bufferLength > 0) buffer[0] = '\0';
        return 0;
    }
    return WinQueryWindowText(item, bufferLength, buffer);
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP newProc) {
    // A dead window or a null procedure changes nothing and returns null; otherwise the replaced
    // procedure is returned so the new one can chain to it.
    if (!isLiveWindow(hwnd) || !newProc) return nullptr;
    const PFNWP old = hwnd->proc;
    hwnd->proc = newProc;
    return old;
}
