// The status line of a frame: a QStatusBar of the frame's QMainWindow with a
// label per part, in the dialog font.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "platform/pmstatus.h"
#include "platform/qt/win_internal.h"

namespace {

QStatusBar* statusBarOf(HWND frame) {
    if (!isLiveWindow(frame) || frame->kind != WindowKind::Frame) return nullptr;
    auto* window = qobject_cast<QMainWindow*>(frame->widget.data());
    // QMainWindow::statusBar() would create one; only findChild looks.
    return window ? window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

BOOL WinCreateStatusLine(HWND frame, ULONG parts) {
    if (parts == 0 || parts > STATUS_MAX_PARTS || !isLiveWindow(frame) || frame->kind != WindowKind::Frame)
        return FALSE;
    auto* window = qobject_cast<QMainWindow*>(frame->widget.data());
    if (!window || statusBarOf(frame)) return FALSE;
    auto* bar = new QStatusBar(window);
    bar->setFont(QApplication::font());
    bar->setSizeGripEnabled(false);
    // The parts share the line in proportion to their stretch; the last one,
    // which carries the longest text, takes the most.
    for (ULONG i = 0; i < parts; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("part%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(1);
        bar->addWidget(label, i + 1 == parts ? 2 : 1);
    }
    window->setStatusBar(bar);
    return TRUE;
}

QLabel* statusPartOf(HWND frame, ULONG part) {
    QStatusBar* bar = statusBarOf(frame);
    return bar ? bar->findChild<QLabel*>(QStringLiteral("part%1").arg(part)) : nullptr;
}

BOOL WinSetStatusText(HWND frame, ULONG part, PCSZ text) {
    QLabel* label = statusPartOf(frame, part);
    if (!label) return FALSE;
    const QString value = QString::fromUtf8(text ? text : "");
    if (label->text() != value) label->setText(value);
    return TRUE;
}
