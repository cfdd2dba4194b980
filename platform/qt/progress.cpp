// The progress dialog: a QProgressDialog made only once the work has lasted
// its delay, modal to the owner's window.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "platform/pmprogress.h"
#include "platform/qt/files_internal.h"
#include "platform/qt/win_internal.h"

void (*progressShownHook)(QProgressDialog* dialog) = nullptr;

struct ProgressRec {
    QPointer<QWidget> ownerTop;
    QPointer<QWidget> ownerFocus;  // where the focus was when the dialog came
    QString title;
    QString text;
    qint64 delayMs = 0;
    QElapsedTimer sinceBegin;
    qint64 nextPumpMs = 0;  // on the coarse clock
    QPointer<QProgressDialog> dialog;
    bool canceled = false;
};

namespace {

// Events are processed at most this often (give or take the coarse clock's
// few milliseconds), so that a caller may report every step of its work.
constexpr qint64 PUMP_INTERVAL_MS = 20;

// Progress is reported on the GUI thread only, so its handles need no lock.
std::vector<ProgressRec*> liveProgress;

bool isLive(HPROGRESS progress) {
    return progress && std::find(liveProgress.begin(), liveProgress.end(), progress) != liveProgress.end();
}

// A clock that reads in a few nanoseconds, to a few milliseconds: enough to
// space the pumps, and cheap enough for a report at every step.
qint64 coarseNowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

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
    liveProgress.push_back(progress);
    return progress;
}

BOOL ProgressUpdate(HPROGRESS progress, double done, double total) {
    if (!isLive(progress) || progress->canceled) return FALSE;
    const qint64 now = coarseNowMs();
    if (now < progress->nextPumpMs) return TRUE;
    progress->nextPumpMs = now + PUMP_INTERVAL_MS;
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
    // Esc that reaches the dialog itself rather than its Cancel shortcut
    // rejects it, which only hides it: a dialog gone from the screen counts
    // as cancelled too.
    if (progress->dialog && (progress->dialog->wasCanceled() || !progress->dialog->isVisible())) progress->canceled = true;
    return progress->canceled ? FALSE : TRUE;
}

void ProgressEnd(HPROGRESS progress) {
    if (!isLive(progress)) return;
    liveProgress.erase(std::find(liveProgress.begin(), liveProgress.end(), progress));
    if (progress->dialog) {
        delete progress->dialog.data();
        if (progress->ownerTop) {
            progress->ownerTop->activateWindow();
            if (progress->ownerFocus) progress->ownerFocus->setFocus(Qt::ActiveWindowFocusReason);
        }
    }
    delete progress;
}
