// The clipboard's text, on QClipboard.
#include <QClipboard>
#include <QGuiApplication>

#include "platform/pmclipboard.h"

// Only a QGuiApplication has a clipboard, so under a plain core application this returns FALSE; a
// null text sets the clipboard to an empty string.
BOOL WinSetClipboardText(PCSZ text) {
    QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                                           : nullptr;
    if (!clipboard) return FALSE;
    clipboard->setText(QString::fromUtf8(text ? text : ""));
    return TRUE;
}

// Without a GUI application this returns an empty string, matching the failure case of the setter.
std::string WinQueryClipboardText() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    return QGuiApplication::clipboard()->text().toStdString();
}
