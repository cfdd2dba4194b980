// The testing interface for dialogs and message boxes.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <utility>

#include "platform/qt/dlg_internal.h"
#include "platform/qt/files_internal.h"
#include "platform/testing.h"

namespace {

// Answers waiting for message boxes, taken from the front, one per box.
std::deque<ULONG> scriptedAnswers;
// Every box that reaches recordMessageBox, with the answer it gave, until TestClearMessageBoxes.
std::vector<TestMessageBox> messageBoxes;
// A key clicked in the next real box; zero means none is pending.
int realMessageBoxKey = 0;
// Pressed in the next real box and released after it, where its owner is.
int heldMessageBoxKey = 0;
// Scripts in the order they were added; a dialog uses the first one with its id, and each script
// runs once.
std::vector<std::pair<ULONG, std::function<void(HWND)>>> dialogScripts;

// No person answers a message box in a test either: a box with no scripted
// answer, unless a test asked to press a key in a real one, gives MBID_ERROR.
bool answerMessageBox(const MessageBoxCall& call, ULONG* answer) {
    if (scriptedAnswers.empty()) {
        // Returning false gives this box no answer here, so a real box can be shown for the
        // pending key to act on.
        if (realMessageBoxKey || heldMessageBoxKey) return false;
        std::fprintf(stderr, "testing: message box \"%s\" has no scripted answer\n", call.text.c_str());
        *answer = MBID_ERROR;
        return true;
    }
    *answer = scriptedAnswers.front();
    scriptedAnswers.pop_front();
    return true;
}

void recordMessageBox(const MessageBoxCall& call, ULONG answer) {
    // Recorded in the field order of the TestMessageBox aggregate.
    messageBoxes.push_back({call.text, call.caption, call.style, call.parent, call.owner, call.windowId, answer});
}

QWindow* windowOf(QWidget* widget) {
    QWidget* top = widget->window();
    // winId makes the top level native, so its windowHandle is not null.
    top->winId();
    return top->windowHandle();
}

QString asciiText(int key) {
    // keyToAscii gives 0 for a key with no ASCII character, and then the key has no text.
    const char ascii = QTest::keyToAscii(static_cast<Qt::Key>(key));
    return ascii ? QString(QChar::fromLatin1(ascii)) : QString();
}

// Releases a key held in a message box once the box is gone, in the window
// of its owner (or wherever the focus is), as the window system would.
void releaseAfterBox(QPointer<QWidget> box, QPointer<QWidget> owner, int key) {
    // While the box is still visible the check is queued again for the next turn of the event
    // loop; the QPointer becomes null once the box is deleted, which ends the waiting.
    if (box && box->isVisible()) {
        QTimer::singleShot(0, qApp, [box, owner, key] { releaseAfterBox(box, owner, key); });
        return;
    }
    // A deleted or missing owner sends the release to the focus window instead; with neither, no
    // release is sent.
    QWindow* window = owner ? windowOf(owner) : QGuiApplication::focusWindow();
    if (window) QTest::sendKeyEvent(QTest::Release, window, static_cast<Qt::Key>(key), asciiText(key), Qt::NoModifier);
}

void pressKeyInMessageBox(QWidget* box) {
    // A key to click takes precedence over a key to hold. Each is cleared before it is sent, so it
    // acts in one box only, and a box opened by the key's own handling finds none pending.
    if (realMessageBoxKey) {
        const int key = realMessageBoxKey;
        realMessageBoxKey = 0;
        QTest::sendKeyEvent(QTest::Click, windowOf(box), static_cast<Qt::Key>(key), asciiText(key), Qt::NoModifier);
    } else if (heldMessageBoxKey) {
        const int key = heldMessageBoxKey;
        heldMessageBoxKey = 0;
        const QPointer<QWidget> owner = box->parentWidget();
        QTest::sendKeyEvent(QTest::Press, windowOf(box), static_cast<Qt::Key>(key), asciiText(key), Qt::NoModifier);
        // The release is queued rather than sent here, so it can wait until the box has gone.
        QTimer::singleShot(0, qApp, [box = QPointer<QWidget>(box), owner, key] { releaseAfterBox(box, owner, key); });
    }
}

// No person answers a dialog in a test: a dialog without a script, or one
// that its script leaves open, ends with DID_ERROR instead of hanging.
void runDialogScript(HWND dialog, ULONG dialogId) {
    // The first script registered for this id is the one used.
    const auto found = std::find_if(dialogScripts.begin(), dialogScripts.end(),
                                    [dialogId](const auto& entry) { return entry.first == dialogId; });
    if (found == dialogScripts.end()) {
        std::fprintf(stderr, "testing: dialog %lu has no script; dismissed\n", static_cast<unsigned long>(dialogId));
        WinDismissDlg(dialog, DID_ERROR);
        return;
    }
    // The script is moved out and erased before it runs, so a script that opens the same dialog
    // again finds the next script for that id, and the erase cannot touch the function that is
    // running.
    const std::function<void(HWND)> script = std::move(found->second);
    dialogScripts.erase(found);
    // The window system activates a new dialog a little later; a script acts
    // as a person who waits for that.
    QWidget* top = dialog->widget;
    // Activation is done and its events processed before the script runs, so the script finds the
    // dialog active as a person would.
    top->activateWindow();
    QApplication::setActiveWindow(top);
    QApplication::processEvents();
    // The dialog is checked again because processing the events, or the script itself, can destroy
    // or dismiss it.
    if (isLiveWindow(dialog) && !dialog->dialogState->dismissed) script(dialog);
    // A dialog still open after its script is dismissed with DID_ERROR, so the modal loop ends.
    if (isLiveWindow(dialog) && !dialog->dialogState->dismissed) {
        std::fprintf(stderr, "testing: the script of dialog %lu left it open; dismissed\n", static_cast<unsigned long>(dialogId));
        WinDismissDlg(dialog, DID_ERROR);
    }
}

// Installs the hooks during static initialisation of this file, so a test need not call anything
// to get them.
[[maybe_unused]] const bool hooksInstalled = [] {
    messageBoxAnswerHook = answerMessageBox;
    messageBoxDoneHook = recordMessageBox;
    messageBoxShownHook = pressKeyInMessageBox;
    dialogInitializedHook = runDialogScript;
    installFileTestingHooks();
    return true;
}();

// A stale handle gives null, and every caller below then does nothing.
QWidget* widgetOf(HWND hwnd) { return isLiveWindow(hwnd) ? hwnd->widget.data() : nullptr; }

// A key press and release as the window system delivers them: to the window,
// which hands them to its focus widget.
void sendKey(HWND control, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QWidget* widget = widgetOf(control);
    if (!widget) return;
    // The focus is moved first, so the window hands the key to this control.
    WinSetFocus(HWND_DESKTOP, control);
    QTest::sendKeyEvent(QTest::Click, windowOf(widget), key, text, modifiers);
    QApplication::processEvents();
}

// A point of a control's widget in its window.
QPoint inWindow(QWidget* widget, QPoint local) { return widget->mapTo(widget->window(), local); }

}  // namespace

void TestAnswerMessageBoxes(const std::vector<ULONG>& answers) {
    // Answers are appended, so those from several calls queue in call order.
    scriptedAnswers.insert(scriptedAnswers.end(), answers.begin(), answers.end());
}

std::vector<TestMessageBox> TestMessageBoxes() { return messageBoxes; }

void TestClearMessageBoxes() {
    messageBoxes.clear();
    // Unused scripted answers are dropped together with the record.
    scriptedAnswers.clear();
}

size_t TestUnusedMessageBoxAnswers() { return scriptedAnswers.size(); }

// A second call before a box appears replaces the key; only one is kept.
void TestPressKeyInNextRealMessageBox(int qtKey) { realMessageBoxKey = qtKey; }

// Like the key to press, only the last key asked for is kept.
void TestHoldKeyInNextRealMessageBox(int qtKey) { heldMessageBoxKey = qtKey; }

void TestOnDialog(ULONG dialogId, std::function<void(HWND dialog)> script) {
    dialogScripts.emplace_back(dialogId, std::move(script));
}

void TestClearDialogScripts() { dialogScripts.clear(); }

void TestTypeText(HWND control, const char* text) {
    // A null text types nothing.
    for (QChar c : QString::fromUtf8(text ? text : "")) {
        const char16_t code = c.unicode();
        Qt::Key key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        // Qt has no key codes for lower-case letters, so both cases map to Key_A onwards and upper
        // case adds Shift: 'c' gives Key_C, 'C' gives Key_C with Shift.
        if (code >= 'a' && code <= 'z') {
            key = static_cast<Qt::Key>(Qt::Key_A + (code - 'a'));
        } else if (code >= 'A' && code <= 'Z') {
            key = static_cast<Qt::Key>(Qt::Key_A + (code - 'A'));
            modifiers = Qt::ShiftModifier;
        } else if (code >= 0x20 && code < 0x7f) {
            // Qt key codes for other printable ASCII equal the character, so the code serves as
            // the key; anything else stays Key_unknown, its character still sent as the text.
            key = static_cast<Qt::Key>(code);
        }
        sendKey(control, key, modifiers, QString(c));
    }
}

void TestPressKey(HWND control, int qtKey, int qtModifiers, const char* text) {
    sendKey(control, static_cast<Qt::Key>(qtKey), static_cast<Qt::KeyboardModifiers>(qtModifiers),
            text ? QString::fromUtf8(text) : asciiText(qtKey));
}

void TestPasteText(HWND entryField, const char* text) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text ? text : ""));
    // The text goes through the clipboard, replacing what it held, and Ctrl+V pastes it into the
    // field.
    sendKey(entryField, Qt::Key_V, Qt::ControlModifier, QString());
}

void TestClickControl(HWND control) {
    QWidget* widget = widgetOf(control);
    if (!widget) return;
    // Clicks the centre of the widget, mapped into its window.
    QTest::mouseClick(windowOf(widget), Qt::LeftButton, Qt::NoModifier, inWindow(widget, widget->rect().center()));
    QApplication::processEvents();
}

void TestMoveSliderArm(HWND slider, LONG position) {
    QWidget* widget = widgetOf(slider);
    if (!widget) return;
    QWindow* window = windowOf(widget);
    const QPoint from = inWindow(widget, sliderArmCenter(slider));
    const QPoint to = inWindow(widget, sliderPositionPoint(slider, position));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    QApplication::processEvents();
    // The drag moves in six equal steps, each with its events processed: from (10, 5) to (70, 5)
    // it passes x = 20, 30, up to 70.
    constexpr int steps = 6;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(window, from + (to - from) * i / steps);
        QApplication::processEvents();
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
}

void TestClickSliderArrow(HWND slider, int direction) {
    QWidget* widget = widgetOf(slider);
    if (!widget) return;
    QTest::mouseClick(windowOf(widget), Qt::LeftButton, Qt::NoModifier, inWindow(widget, sliderArrowCenter(slider, direction)));
    QApplication::processEvents();
}

void TestHoldSliderArrow(HWND slider, int direction, int holdMs) {
    QWidget* widget = widgetOf(slider);
    if (!widget) return;
    QWindow* window = windowOf(widget);
    const QPoint at = inWindow(widget, sliderArrowCenter(slider, direction));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    // qWait keeps the event loop running while the button is held, so timers driven by the press
    // can fire before the release.
    QTest::qWait(holdMs);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

POINTL TestQuerySliderTickBase(HWND slider, LONG position) {
    QWidget* widget = widgetOf(slider);
    if (!widget) return POINTL{0, 0};
    const QPoint base = sliderTickBase(slider, position);
    const LONG deviceHeight = TestQueryControlSize(slider).cy;
    // The point is flipped against the control's device height: with height 40, a base at y 10
    // from the top becomes 29.
    return POINTL{base.x(), deviceHeight - 1 - base.y()};
}

std::string TestQueryControlText(HWND control) {
    QWidget* widget = widgetOf(control);
    if (auto* field = qobject_cast<QLineEdit*>(widget)) return field->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
    // A widget that is neither a line edit nor a label reports the window's stored text; a stale
    // handle reports an empty string.
    return isLiveWindow(control) ? control->text : std::string();
}

std::string TestQueryFieldVisibleText(HWND entryField) {
    auto* field = qobject_cast<QLineEdit*>(widgetOf(entryField));
    if (!field) return {};
    // A line edit scrolls its text to the cursor as it paints.
    field->grab();
    const int middle = field->height() / 2;
    const int first = field->cursorPositionAt(QPoint(0, middle));
    const int end = field->cursorPositionAt(QPoint(field->width() - 1, middle));
    // The cursor positions at the left and right edges, halfway down, bound the visible text: 3
    // and 10 give characters 3 to 9.
    return field->text().mid(first, end - first).toStdString();
}

HWND TestQueryFocusWindow() {
    // A modal dialog holds the focus of the program while it is open.
    QWidget* focus = openDialogs().empty() ? QApplication::focusWidget() : openDialogs().back()->widget->focusWidget();
    if (!focus) return NULLHANDLE;
    for (HWND dialog : openDialogs()) {
        if (dialog->widget == focus) return dialog;
        // Only a dialog itself and its direct children are searched.
        for (HWND child : dialog->children)
            if (child->widget == focus) return child;
    }
    for (HWND client : liveClientWindows()) {
        if (client->widget == focus) return client;
        // The menu bar has the keyboard between an Esc that closes its menu
        // and the next.
        const HWND menu = WinWindowFromID(frameOf(client), FID_MENU);
        // A focus widget that belongs to none of these windows gives NULLHANDLE.
        if (menu && menu->widget == focus) return menu;
    }
    return NULLHANDLE;
}

ULONG TestQueryControlPel(HWND control, LONG x, LONG y) {
    QWidget* widget = widgetOf(control);
    if (!widget) return 0;
    const QImage image = widget->grab().toImage();
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 0;
    // Points outside the grabbed image read as 0; y counts from the bottom and only 0xRRGGBB is
    // kept.
    return image.pixel(x, image.height() - 1 - y) & 0xffffffu;
}

SIZEL TestQueryControlSize(HWND hwnd) {
    QWidget* widget = widgetOf(hwnd);
    if (!widget) return SIZEL{0, 0};
    const double ratio = devicePixelRatioOf(widget);
    // Logical size times the ratio, rounded: 101 logical pixels at ratio 1.5 give 152 pels.
    return SIZEL{static_cast<LONG>(std::lround(widget->width() * ratio)), static_cast<LONG>(std::lround(widget->height() * ratio))};
}
