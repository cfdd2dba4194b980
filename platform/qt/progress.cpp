// The progress dialog: a QProgressDialog made only once the work has lasted
// its delay, modal to the owner's window.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>

#include "platform/pmprogress.h"
#include "platform/qt/files_internal.h"
#include "platform/qt/gpi_internal.h"
#include "platform/qt/win_internal.h"

void (*progressShownHook)(QProgressDialog* dialog) = nullptr;

struct ProgressRec {
    QPointer<QWidget> ownerTop;
    QPointer<QWidget> ownerFocus;  // where the focus was when the dialog came
    QString title;
    QString text;
    qint64 delayMs = 0;
    QElapsedTimer sinceBegin;
    QElapsedTimer sincePump;
    QPointer<QProgressDialog> dialog;
    bool canceled = false;
};

namespace {

// Events are processed at most this often, so that a caller may report
// every step of its work.
constexpr qint64 PUMP_INTERVAL_MS = 20;
// The bar's steps: fine enough for any width on screen.
constexpr int BAR_STEPS = 1000;

void showProgress(ProgressRec& progress) {
    releaseHeldButtons();
    progress.ownerFocus = progress.ownerTop ? progress.ownerTop->focusWidget() : nullptr;
    auto* dialog = new QProgressDialog(progress.text, QProgressDialog::tr("Cancel"), 0, BAR_STEPS, progress.ownerTop);
    dialog->setWindowTitle(progress.title);
    dialog->setWindowModality(progress.ownerTop ? Qt::WindowModal : Qt::ApplicationModal);
    // The dialog stays until ProgressEnd, whatever the bar says.
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(0);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    progress.dialog = dialog;
    if (progressShownHook) progressShownHook(dialog);
}

void showValue(QProgressDialog& dialog, double done, double total) {
    if (!(total > 0) || !std::isfinite(total) || !std::isfinite(done)) {
        dialog.setRange(0, 0);  // busy, without a measure
        return;
    }
    dialog.setRange(0, BAR_STEPS);
    const int value = static_cast<int>(std::lround(std::clamp(done / total, 0.0, 1.0) * BAR_STEPS));
    if (value != dialog.value()) dialog.setValue(value);
}

}  // namespace

HPROGRESS ProgressBegin(HWND owner, PCSZ title, PCSZ text, ULONG delayMs) {
    auto* progress = new ProgressRec;
    progress->ownerTop = isLiveWindow(owner) && owner->widget ? owner->widget->window() : nullptr;
    progress->title = QString::fromUtf8(title ? title : "");
    progress->text = QString::fromUtf8(text ? text : "");
    progress->delayMs = delayMs;
    progress->sinceBegin.start();
    registerHandle(progress);
    return progress;
}

BOOL ProgressUpdate(HPROGRESS progress, double done, double total) {
    if (!isLiveHandle(progress)) return FALSE;
    if (progress->canceled) return FALSE;
    if (progress->sincePump.isValid() && progress->sincePump.elapsed() < PUMP_INTERVAL_MS) return TRUE;
    progress->sincePump.start();
    if (!progress->dialog && progress->sinceBegin.elapsed() >= progress->delayMs) showProgress(*progress);
    if (progress->dialog) {
        showValue(*progress->dialog, done, total);
        QCoreApplication::processEvents();
    } else {
        // Until the dialog is up nothing blocks the program's windows, so
        // input waits: the work must not be interrupted by a command that
        // starts more work. Painting goes on.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (progress->dialog && progress->dialog->wasCanceled()) progress->canceled = true;
    return progress->canceled ? FALSE : TRUE;
}

void ProgressEnd(HPROGRESS progress) {
    if (!unregisterHandle(progress)) return;
    if (progress->dialog) {
        delete progress->dialog.data();
        if (progress->ownerTop) {
            progress->ownerTop->activateWindow();
            if (progress->ownerFocus) progress->ownerFocus->setFocus(Qt::ActiveWindowFocusReason);
        }
    }
    delete progress;
}
