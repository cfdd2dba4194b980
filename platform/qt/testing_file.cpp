// The testing interface for the file dialog, PNG pictures and the progress
// dialog.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <memory>
#include <utility>

#include "platform/qt/files_internal.h"
#include "platform/testing.h"

namespace {

std::deque<std::string> scriptedPaths;
std::vector<TestFileDialog> fileDialogs;
std::vector<int> realDialogKeys;
bool realDialogWanted = false;
size_t progressDialogsShown = 0;
bool cancelNextProgress = false;
int cancelKey = 0;
std::function<void()> nextProgressAction;

// No person answers a file dialog in a test: one with no scripted answer,
// unless a test asked for a real one, is cancelled.
bool answerFileDialog(const FileDialogCall& call, std::string* path) {
    if (scriptedPaths.empty()) {
        if (realDialogWanted) return false;
        std::fprintf(stderr, "testing: file dialog \"%s\" has no scripted answer; cancelled\n", call.title.c_str());
        path->clear();
        return true;
    }
    *path = scriptedPaths.front();
    scriptedPaths.pop_front();
    return true;
}

void recordFileDialog(const FileDialogCall& call, ULONG answer, const std::string& path) {
    fileDialogs.push_back(
        {call.title, call.suggested, call.flags, call.type, call.pattern, call.owner, answer, path, call.folder});
}

// Whether a window belongs to the dialog: the dialog itself or a question
// it asks.
bool belongsTo(const QWidget* window, const QWidget* dialog) {
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == dialog) return true;
    return false;
}

// Each key goes to the dialog's modal window of its moment. The next key is
// timed before this one is pressed: a key that opens a question runs the
// question's loop inside the press, and the next key must answer it there.
// A dialog that its keys leave open is cancelled rather than wait for a
// person, a question first.
void pressKeysFrom(QPointer<QWidget> dialog, std::shared_ptr<const std::vector<int>> keys, size_t index) {
    if (!dialog || !dialog->isVisible()) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!belongsTo(modal, dialog)) return;
    // A button clicked by a key shows its press a moment before it acts.
    constexpr int STEP_MS = 50;
    constexpr int LAST_STEP_MS = 1000;
    const int wait = index + 1 < keys->size() ? STEP_MS : LAST_STEP_MS;
    QTimer::singleShot(wait, qApp, [dialog, keys, index] { pressKeysFrom(dialog, keys, index + 1); });
    if (index >= keys->size()) {
        std::fprintf(stderr, "testing: the keys left the file dialog open; cancelled\n");
        if (auto* open = qobject_cast<QDialog*>(modal)) open->reject();
        return;
    }
    QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
    QTest::keyClick(target, static_cast<Qt::Key>((*keys)[index]));
}

void fileDialogShown(QWidget* dialog) {
    realDialogWanted = false;
    auto keys = std::make_shared<const std::vector<int>>(std::move(realDialogKeys));
    realDialogKeys.clear();
    pressKeysFrom(dialog, keys, 0);
}

// As a person does, once the dialog is on the screen: a click on Cancel, or
// a key pressed in the dialog.
void cancelProgress(QPointer<QProgressDialog> dialog, int key) {
    if (!dialog) return;
    if (key) {
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog.data(), static_cast<Qt::Key>(key));
    } else if (auto* cancel = dialog->findChild<QPushButton*>()) {
        QTest::mouseClick(cancel, Qt::LeftButton);
    }
}

void progressShown(QProgressDialog* dialog) {
    ++progressDialogsShown;
    if (nextProgressAction) QTimer::singleShot(0, dialog, std::exchange(nextProgressAction, nullptr));
    if (!cancelNextProgress) return;
    cancelNextProgress = false;
    QTimer::singleShot(0, dialog, [dialog = QPointer<QProgressDialog>(dialog), key = cancelKey] { cancelProgress(dialog, key); });
}

[[maybe_unused]] const bool hooksInstalled = [] {
    installFileTestingHooks();
    return true;
}();

}  // namespace

void installFileTestingHooks() {
    fileDialogAnswerHook = answerFileDialog;
    fileDialogDoneHook = recordFileDialog;
    fileDialogShownHook = fileDialogShown;
    progressShownHook = progressShown;
}

void TestAnswerFileDialogs(const std::vector<std::string>& paths) {
    scriptedPaths.insert(scriptedPaths.end(), paths.begin(), paths.end());
}

std::vector<TestFileDialog> TestFileDialogs() { return fileDialogs; }

void TestClearFileDialogs() {
    fileDialogs.clear();
    scriptedPaths.clear();
    realDialogKeys.clear();
    realDialogWanted = false;
}

size_t TestUnusedFileDialogAnswers() { return scriptedPaths.size(); }

void TestPressKeysInNextRealFileDialog(const std::vector<int>& qtKeys) {
    realDialogKeys = qtKeys;
    realDialogWanted = true;
}

bool TestReadPngPels(PCSZ path, LONG* width, LONG* height, std::vector<ULONG>* pels) {
    QImageReader reader(QString::fromUtf8(path ? path : ""), "png");
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return false;
    *width = image.width();
    *height = image.height();
    pels->clear();
    pels->reserve(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()));
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) pels->push_back(row[x] & 0xFFFFFFu);
    }
    return true;
}

bool TestProgressShown() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(window) && window->isVisible()) return true;
    return false;
}

size_t TestProgressDialogsShown() { return progressDialogsShown; }

void TestClearProgressDialogs() {
    progressDialogsShown = 0;
    cancelNextProgress = false;
    nextProgressAction = nullptr;
}

void TestOnNextProgress(std::function<void()> action) { nextProgressAction = std::move(action); }

void TestCancelNextProgress(int qtKey) {
    cancelNextProgress = true;
    cancelKey = qtKey;
}
