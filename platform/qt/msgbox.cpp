// Message boxes: a modal QMessageBox with the platform's buttons, icons and
// default button.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <utility>
#include <vector>

#include "platform/qt/dlg_internal.h"

// The answer hook may supply the answer without showing a box, the done hook sees each call with
// its answer, and the shown hook receives the box once it is up.
bool (*messageBoxAnswerHook)(const MessageBoxCall& call, ULONG* answer) = nullptr;
void (*messageBoxDoneHook)(const MessageBoxCall& call, ULONG answer) = nullptr;
void (*messageBoxShownHook)(QWidget* box) = nullptr;

namespace {

using Choice = std::pair<QMessageBox::StandardButton, ULONG>;

// The buttons of a style, left to right; empty for an unknown style.
std::vector<Choice> choicesOf(ULONG style) {
    // The low four bits choose the buttons; an unknown value gives none, which showMessageBox()
    // answers with MBID_ERROR.
    switch (style & 0x000F) {
    case MB_OK: return {{QMessageBox::Ok, MBID_OK}};
    case MB_OKCANCEL: return {{QMessageBox::Ok, MBID_OK}, {QMessageBox::Cancel, MBID_CANCEL}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, MBID_RETRY}, {QMessageBox::Cancel, MBID_CANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, MBID_ABORT}, {QMessageBox::Retry, MBID_RETRY}, {QMessageBox::Ignore, MBID_IGNORE}};
    case MB_YESNO: return {{QMessageBox::Yes, MBID_YES}, {QMessageBox::No, MBID_NO}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, MBID_YES}, {QMessageBox::No, MBID_NO}, {QMessageBox::Cancel, MBID_CANCEL}};
    case MB_CANCEL: return {{QMessageBox::Cancel, MBID_CANCEL}};
    default: return {};
    }
}

QMessageBox::Icon iconOf(ULONG style) {
    // The next four bits choose the icon; zero or an unknown value gives none.
    switch (style & 0x00F0) {
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    case MB_ICONHAND: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
    }
}

ULONG showMessageBox(const MessageBoxCall& call) {
    const std::vector<Choice> choices = choicesOf(call.style);
    if (choices.empty()) return MBID_ERROR;
    // With a live owner, the box is parented to the owner's top-level window and is modal over it.
    QWidget* parent = isLiveWindow(call.owner) && call.owner->widget ? call.owner->widget->window() : nullptr;
    QMessageBox box(iconOf(call.style), QString::fromUtf8(call.caption.c_str()), QString::fromUtf8(call.text.c_str()),
                    QMessageBox::NoButton, parent);
    std::vector<std::pair<QPushButton*, ULONG>> buttons;
    for (const auto& [standard, id] : choices) buttons.emplace_back(box.addButton(standard), id);
    // Bits 8 and 9 give the default button's position; a position past the last button falls back
    // to the first, so 2 with OK and Cancel picks OK.
    const size_t defaultIndex = (call.style >> 8) & 0x3;
    box.setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0].first);
    // Esc answers Cancel, or No where there is no Cancel; a single button
    // answers Esc too.
    for (ULONG escape : {ULONG{MBID_CANCEL}, ULONG{MBID_NO}}) {
        // The first match wins, and Cancel is searched before No, so Yes/No/Cancel escapes to
        // Cancel.
        for (const auto& [button, id] : buttons) {
            if (id == escape && !box.escapeButton()) box.setEscapeButton(button);
        }
    }
    if (!box.escapeButton() && buttons.size() == 1) box.setEscapeButton(buttons.front().first);
    // A zero-time timer fires once exec() runs its event loop, so the hook sees the box shown.
    if (messageBoxShownHook) QTimer::singleShot(0, &box, [&box] { messageBoxShownHook(&box); });
    box.exec();
    // When the clicked button is none of those added, the answer is MBID_ERROR.
    for (const auto& [button, id] : buttons)
        if (box.clickedButton() == button) return id;
    return MBID_ERROR;
}

}  // namespace

ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG windowId, ULONG style) {
    // A null text or caption becomes an empty string.
    const MessageBoxCall call{parent, owner, text ? text : "", caption ? caption : "", windowId, style};
    releaseHeldButtons();
    ULONG answer = MBID_ERROR;
    // The box is shown only when there is no answer hook, or when the hook returns false.
    if (!messageBoxAnswerHook || !messageBoxAnswerHook(call, &answer)) answer = showMessageBox(call);
    if (messageBoxDoneHook) messageBoxDoneHook(call, answer);
    return answer;
}
