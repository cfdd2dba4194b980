// The standard file dialog: Qt's own QFileDialog, not the desktop's, so that
// it looks and behaves the same everywhere, a virtual display included.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <cstring>

#include "platform/pmdialog.h"
#include "platform/pmfile.h"
#include "platform/qt/files_internal.h"
#include "platform/qt/win_internal.h"

bool (*fileDialogAnswerHook)(const FileDialogCall& call, std::string* path) = nullptr;
void (*fileDialogDoneHook)(const FileDialogCall& call, ULONG answer, const std::string& path) = nullptr;
void (*fileDialogShownHook)(QWidget* dialog) = nullptr;

namespace {

// The folder of the last picture saved or opened, kept in the user's
// settings so that the next run starts there too.
constexpr const char* LAST_FOLDER_KEY = "files/lastFolder";

QSettings userSettings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "dezorir", "dezorir"); }

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// Where a dialog starts: the folder last chosen, else the user's pictures
// folder, else home. The program's own working folder is rarely where a
// person keeps pictures.
QString startFolder() {
    const QString last = userSettings().value(LAST_FOLDER_KEY).toString();
    if (isFolder(last)) return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (isFolder(pictures) && QDir(pictures) != QDir::home()) return pictures;
    return QDir::homePath();
}

void rememberFolderOf(const std::string& path) {
    QSettings settings = userSettings();
    settings.setValue(LAST_FOLDER_KEY, QFileInfo(QString::fromUtf8(path)).absolutePath());
    settings.sync();
}

std::string textOf(PCSZ text) { return text ? text : ""; }

bool isSaveDialog(const FileDialogCall& call) { return (call.flags & FDS_SAVEAS_DIALOG) != 0; }

// The extension of the first pattern when it is a plain "*.ext", else "".
QString extensionOf(const std::string& pattern) {
    const QStringList patterns = QString::fromUtf8(pattern).split(QRegularExpression("[ ;]"), Qt::SkipEmptyParts);
    if (patterns.isEmpty() || !patterns.front().startsWith(QLatin1String("*."))) return {};
    const QString extension = patterns.front().mid(2);
    if (extension.isEmpty() || extension.contains(QRegularExpression("[*?\\[\\]]"))) return {};
    return extension;
}

// A save dialog gives a name without an extension the pattern's, as Qt's
// dialog does with its default suffix; answers of the testing interface get
// the same treatment, so that they stand for what a person types.
std::string withExtension(const FileDialogCall& call, const std::string& path) {
    const QString extension = extensionOf(call.pattern);
    if (!isSaveDialog(call) || extension.isEmpty() || path.empty()) return path;
    const QString name = QFileInfo(QString::fromUtf8(path)).fileName();
    if (name.isEmpty() || name.contains(QLatin1Char('.'))) return path;
    return path + "." + extension.toStdString();
}

QString filterOf(const FileDialogCall& call) {
    if (call.pattern.empty()) return {};
    if (call.type.empty()) return QString::fromUtf8(call.pattern);
    return QString::fromUtf8(call.type + " (" + call.pattern + ")");
}

// The path a person chose, or "" for Cancel.
std::string showFileDialog(const FileDialogCall& call) {
    QWidget* parent = isLiveWindow(call.owner) && call.owner->widget ? call.owner->widget->window() : nullptr;
    QFileDialog dialog(parent, QString::fromUtf8(call.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const bool save = isSaveDialog(call);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QString filter = filterOf(call);
    if (!filter.isEmpty()) dialog.setNameFilter(filter);
    if (save) dialog.setDefaultSuffix(extensionOf(call.pattern));
    dialog.setDirectory(QString::fromUtf8(call.folder));
    if (!call.suggested.empty()) {
        // A name alone stays in the folder the dialog shows first.
        const QString suggested = QString::fromUtf8(call.suggested);
        if (suggested.contains(QLatin1Char('/'))) {
            const QFileInfo info(suggested);
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        } else {
            dialog.selectFile(suggested);
        }
    }
    if (fileDialogShownHook) QTimer::singleShot(0, &dialog, [&dialog] { fileDialogShownHook(&dialog); });
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? std::string() : chosen.front().toStdString();
}

}  // namespace

HWND WinFileDlg(HWND parent, HWND owner, FILEDLG* fileDlg) {
    if (!fileDlg || fileDlg->cbSize != sizeof(FILEDLG)) return NULLHANDLE;
    if (!std::memchr(fileDlg->szFullFile, 0, sizeof fileDlg->szFullFile)) {
        fileDlg->lReturn = DID_ERROR;
        return NULLHANDLE;
    }
    const FileDialogCall call{isLiveWindow(owner) ? owner : parent, fileDlg->fl, textOf(fileDlg->pszTitle),
                              textOf(fileDlg->pszIType), textOf(fileDlg->pszPattern), fileDlg->szFullFile,
                              startFolder().toStdString()};
    releaseHeldButtons();
    std::string path;
    if (!fileDialogAnswerHook || !fileDialogAnswerHook(call, &path)) path = showFileDialog(call);
    if (!path.empty()) path = withExtension(call, QDir::current().absoluteFilePath(QString::fromUtf8(path)).toStdString());
    ULONG answer = path.empty() ? DID_CANCEL : DID_OK;
    if (path.size() >= sizeof fileDlg->szFullFile) answer = DID_ERROR;
    if (answer == DID_OK) {
        std::memcpy(fileDlg->szFullFile, path.c_str(), path.size() + 1);
        rememberFolderOf(path);
    }
    fileDlg->lReturn = answer;
    if (fileDialogDoneHook) fileDialogDoneHook(call, answer, answer == DID_OK ? path : std::string());
    // A modal dialog has no handle left once it has ended; like the
    // platform's, this answers TRUE in its place.
    return reinterpret_cast<HWND>(uintptr_t{TRUE});
}
