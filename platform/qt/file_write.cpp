// The file written in pieces, on QSaveFile.
#include <sys/stat.h>

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <memory>

#include "platform/pmfilewrite.h"
#include "platform/qt/files_internal.h"

// The record behind an HFILEWRITE handle. The QSaveFile writes into a temporary file and replaces
// the target only on commit. The cannot field holds the "Cannot write PATH: " prefix, so that
// later failures still name the path.
struct FileWriteRec {
    QSaveFile file;
    std::string cannot;  // "Cannot write PATH: "
    explicit FileWriteRec(const QString& path) : file(path) {}
};

BOOL failWith(std::string* error, const std::string& message) {
    if (error) *error = message;
    return FALSE;
}

// Example: " Permission denied. " becomes "Permission denied", and the caller adds its own full
// stop; an empty reason becomes "unknown error".
std::string reasonOf(const QString& reason) {
    std::string text = reason.trimmed().toStdString();
    while (!text.empty() && text.back() == '.') text.pop_back();
    return text.empty() ? "unknown error" : text;
}

// Returns a record on the heap, or nullptr with *error set. FileWriteData may be called any number
// of times on it. Exactly one of FileWriteCommit or FileWriteDiscard then frees it.
HFILEWRITE FileWriteBegin(PCSZ path, std::string* error) {
    if (!path || !*path) {
        failWith(error, "Cannot write the file: no file name was given.");
        return nullptr;
    }
    const std::string cannot = "Cannot write " + std::string(path) + ": ";
    struct stat status {};
    if (stat(path, &status) == 0) {
        // The new file is renamed over the old one, which would replace a
        // folder, a device or a pipe rather than write to it.
        if (S_ISDIR(status.st_mode)) return failWith(error, cannot + "it is a folder."), nullptr;
        if (!S_ISREG(status.st_mode)) return failWith(error, cannot + "it is not a regular file."), nullptr;
    } else if (errno == ENOENT) {
        const QString folder = QFileInfo(QString::fromUtf8(path)).absolutePath();
        // Only a missing folder gets its own message. Any other stat failure falls through to
        // open, which reports Qt's reason.
        if (stat(folder.toUtf8().constData(), &status) != 0 && errno == ENOENT)
            return failWith(error, cannot + "the folder " + folder.toStdString() + " does not exist."), nullptr;
    }
    // If open fails, the unique_ptr frees the record on return.
    auto file = std::make_unique<FileWriteRec>(QString::fromUtf8(path));
    file->cannot = cannot;
    if (!file->file.open(QIODevice::WriteOnly))
        return failWith(error, cannot + reasonOf(file->file.errorString()) + "."), nullptr;
    return file.release();
}

BOOL FileWriteData(HFILEWRITE file, const char* data, size_t size, std::string* error) {
    if (!file) return failWith(error, "Cannot write the file: it is not open.");
    // A write may take fewer bytes than asked, so this loops until all are written. A size of zero
    // writes nothing and succeeds.
    for (size_t written = 0; written < size;) {
        const qint64 n = file->file.write(data + written, static_cast<qint64>(size - written));
        if (n <= 0) return failWith(error, file->cannot + reasonOf(file->file.errorString()) + ".");
        written += static_cast<size_t>(n);
    }
    return TRUE;
}

BOOL FileWriteCommit(HFILEWRITE file, std::string* error) {
    if (!file) return failWith(error, "Cannot write the file: it is not open.");
    // The record is freed whether commit succeeds or fails, so the handle is dead afterwards
    // either way.
    const std::unique_ptr<FileWriteRec> owned(file);
    if (!owned->file.commit()) return failWith(error, owned->cannot + reasonOf(owned->file.errorString()) + ".");
    return TRUE;
}

void FileWriteDiscard(HFILEWRITE file) {
    if (!file) return;
    // cancelWriting keeps the temporary file from ever replacing the target. Deleting the
    // QSaveFile without a commit discards what was written.
    file->file.cancelWriting();
    delete file;
}
