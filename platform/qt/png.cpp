// PNG pictures with a text chunk. Writing goes through Qt's PNG writer, with
// the text set on the image so that it is stored as given. Reading walks the
// file's chunks itself: QImageReader hands a text back with its white space
// simplified (line breaks become spaces), and reading chunk headers only lets
// it skip the pels, refuse an oversized text before inflating it, and stop
// inflating one that grows too long.
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/doscalls.h"
#include "platform/pmpng.h"
#include "platform/qt/files_internal.h"
#include "platform/qt/gpi_internal.h"
#include "platform/qt/win_internal.h"

namespace {

constexpr unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The closing chunk, length and CRC included: every complete PNG ends so.
constexpr unsigned char IEND_CHUNK[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
constexpr off_t IHDR_CHUNK_SIZE = 25;
constexpr uint32_t MAX_CHUNK_LENGTH = 0x7FFFFFFFu;
constexpr size_t MAX_KEYWORD = 79;
// The language tag and translated keyword of an iTXt chunk, which the reader
// passes over: far longer than any real one.
constexpr size_t MAX_ITXT_FIELD = 1024;
// The text must come within this much of the file's start, and among this
// many chunks: a writer puts it before the pels, and a huge or sparse file of
// empty chunks is refused at once instead of walked to its end.
constexpr off_t TEXT_SEARCH_BYTES = off_t{16} << 20;
constexpr int TEXT_SEARCH_CHUNKS = 100'000;
// QSaveFile replaces an existing file through a temporary name this many
// bytes longer than the file's (".XXXXXX").
constexpr size_t TEMPORARY_NAME_EXTRA = 7;

std::string systemReason(int error) { return reasonOf(QString::fromLocal8Bit(std::strerror(error))); }

// PNG keywords are 1 to 79 printable Latin-1 characters without leading,
// trailing or double spaces; these are kept to ASCII, where UTF-8 and
// Latin-1 agree.
bool isKeyword(PCSZ keyword) {
    if (!keyword) return false;
    const size_t length = std::strlen(keyword);
    if (length == 0 || length > MAX_KEYWORD || keyword[0] == ' ' || keyword[length - 1] == ' ') return false;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(keyword[i]);
        if (c < 0x20 || c > 0x7E || (c == ' ' && keyword[i + 1] == ' ')) return false;
    }
    return true;
}

// Text chunks end at the first NUL, so a text holds none.
bool isUtf8Text(const std::string& bytes) {
    if (bytes.find('\0') != std::string::npos) return false;
    const QByteArray decoded = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8();
    return decoded.size() == static_cast<qsizetype>(bytes.size()) && std::memcmp(decoded.constData(), bytes.data(), bytes.size()) == 0;
}

// Another thread may be drawing into the surface: its pels are copied inside
// the critical section, as the paint code copies them.
QImage copyOfSurface(const Surface& surface) {
    DosEnterCritSec();
    QImage image = surface.image.copy();
    const double pelsPerMetre = surface.pelsPerMetre;
    DosExitCritSec();
    if (!image.isNull()) {
        image.setDotsPerMeterX(static_cast<int>(std::lround(pelsPerMetre)));
        image.setDotsPerMeterY(static_cast<int>(std::lround(pelsPerMetre)));
    }
    return image;
}

// What can be told about a target before anything is written to it.
BOOL checkTarget(PCSZ path, std::string* error) {
    if (!path || !*path) return failWith(error, "Cannot write the picture: no file name was given.");
    const std::string cannot = "Cannot write " + std::string(path) + ": ";
    struct stat status {};
    if (stat(path, &status) == 0) {
        if (S_ISDIR(status.st_mode)) return failWith(error, cannot + "it is a folder.");
        // The new file is renamed over the old one, which would replace a
        // device or a pipe rather than write to it.
        if (!S_ISREG(status.st_mode)) return failWith(error, cannot + "it is not a regular file.");
        // Its replacement goes first under a longer temporary name, which
        // must fit in the folder too.
        const QFileInfo info(QString::fromUtf8(path));
        const size_t name = info.fileName().toUtf8().size();
        long longest = pathconf(info.absolutePath().toUtf8().constData(), _PC_NAME_MAX);
        if (longest <= 0) longest = NAME_MAX;
        if (name + TEMPORARY_NAME_EXTRA > static_cast<size_t>(longest))
            return failWith(error, cannot + "the name is too long to replace the file: the new picture is written under a "
                                        "temporary name " + std::to_string(TEMPORARY_NAME_EXTRA) +
                                        " bytes longer first, and this folder takes names of at most " +
                                        std::to_string(longest) + " bytes.");
    } else if (errno == ENOENT) {
        const QString folder = QFileInfo(QString::fromUtf8(path)).absolutePath();
        if (stat(folder.toUtf8().constData(), &status) != 0 && errno == ENOENT)
            return failWith(error, cannot + "the folder " + folder.toStdString() + " does not exist.");
    }
    return TRUE;
}

BOOL writePng(QImage image, PCSZ path, PCSZ keyword, const std::string& text, std::string* error) {
    if (!checkTarget(path, error)) return FALSE;
    const std::string cannot = "Cannot write " + std::string(path) + ": ";
    if (!isKeyword(keyword)) return failWith(error, cannot + "the text's keyword is not a valid PNG keyword.");
    if (!isUtf8Text(text)) return failWith(error, cannot + "the text is not valid UTF-8.");
    if (image.isNull()) return failWith(error, cannot + "there is no picture to write.");
    // Set on the image, the text is stored as given (the writer's own
    // setText would simplify its white space). The 32-bit pels carry no
    // alpha, so the PNG is plain RGB.
    image.setText(QString::fromLatin1(keyword), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "png");
    if (!writer.write(image)) return failWith(error, cannot + reasonOf(writer.errorString()) + ".");
    // The file is written under a temporary name beside the target, which it
    // replaces only once complete; until then, and on failure, the target
    // stays as it was. The picture is encoded in memory first because the PNG
    // writer reports a failed write without its reason; a plain write of the
    // bytes gives the system's.
    const QByteArray& bytes = encoded.data();
    QSaveFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::WriteOnly)) return failWith(error, cannot + reasonOf(file.errorString()) + ".");
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const std::string reason = reasonOf(file.errorString());
            file.cancelWriting();
            return failWith(error, cannot + reason + ".");
        }
        written += n;
    }
    if (!file.commit()) return failWith(error, cannot + reasonOf(file.errorString()) + ".");
    return TRUE;
}

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Reads whole byte ranges of an open file; false at its end or on an error.
bool readAt(int fd, off_t offset, void* buffer, size_t length) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        const ssize_t got = pread(fd, bytes, length, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        offset += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

// A PNG file opened for reading, or fd -1 with *error set. Only a regular
// file is opened, since a pipe or a device could keep the read waiting for
// ever; and only one that starts as a PNG and ends with its closing chunk,
// which a file cut short has lost.
struct PngFile {
    int fd = -1;
    off_t length = 0;
    PngFile() = default;
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;
    PngFile(PngFile&& other) noexcept : fd(other.fd), length(other.length) { other.fd = -1; }
    ~PngFile() {
        if (fd >= 0) close(fd);
    }
};

PngFile openPng(PCSZ path, const std::string& cannot, std::string* error) {
    PngFile file;
    const auto refuse = [error](const std::string& message) {
        failWith(error, message);
        return PngFile{};
    };
    struct stat status {};
    if (stat(path, &status) != 0) return refuse(cannot + systemReason(errno) + ".");
    if (S_ISDIR(status.st_mode)) return refuse(cannot + "it is a folder.");
    if (!S_ISREG(status.st_mode)) return refuse(cannot + "it is not a regular file.");
    // Something else may have taken the name since: O_NONBLOCK keeps a pipe
    // from blocking the open, and fstat sees what was opened.
    file.fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) return refuse(cannot + systemReason(errno) + ".");
    if (fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode))
        return refuse(cannot + "it is not a regular file.");
    file.length = status.st_size;
    if (file.length == 0) return refuse(cannot + "the file is empty.");
    unsigned char head[sizeof IEND_CHUNK];
    if (!readAt(file.fd, 0, head, sizeof SIGNATURE) || std::memcmp(head, SIGNATURE, sizeof SIGNATURE) != 0)
        return refuse(cannot + "it is not a PNG picture.");
    const off_t smallest = off_t{sizeof SIGNATURE} + IHDR_CHUNK_SIZE + off_t{sizeof IEND_CHUNK};
    if (file.length < smallest || !readAt(file.fd, file.length - off_t{sizeof IEND_CHUNK}, head, sizeof IEND_CHUNK) ||
        std::memcmp(head, IEND_CHUNK, sizeof IEND_CHUNK) != 0)
        return refuse(cannot + "the picture is incomplete or damaged.");
    return file;
}

// The data of one chunk, read in order through a buffer, with its CRC.
class ChunkReader {
public:
    ChunkReader(int fd, off_t dataOffset, uint32_t length, const unsigned char* type)
        : fd_(fd), next_(dataOffset), unread_(length), crc_(crc32(crc32(0, nullptr, 0), type, 4)) {}

    // Data bytes not consumed yet.
    uint64_t left() const { return unread_ + (end_ - begin_); }

    // The next byte, or -1 at the data's end or on a read error.
    int byte() {
        if (begin_ == end_ && !fill()) return -1;
        return buffer_[begin_++];
    }

    // Up to length bytes; fewer only at the data's end or on a read error.
    size_t read(unsigned char* out, size_t length) {
        size_t done = 0;
        while (done < length && (begin_ < end_ || fill())) {
            const size_t n = std::min(length - done, end_ - begin_);
            std::memcpy(out + done, buffer_.data() + begin_, n);
            begin_ += n;
            done += n;
        }
        return done;
    }

    // Reads whatever data is left and compares the CRC stored after it.
    bool crcMatches() {
        begin_ = end_;
        while (unread_ > 0) {
            if (!fill()) return false;
            begin_ = end_;
        }
        unsigned char stored[4];
        return readAt(fd_, next_, stored, sizeof stored) && bigEndian32(stored) == crc_;
    }

private:
    bool fill() {
        if (unread_ == 0) return false;
        // The first read is short: most text chunks met are someone
        // else's, and only their keyword is wanted.
        const size_t size = buffer_.empty() ? 128 : 1 << 16;
        buffer_.resize(std::max(buffer_.size(), size));
        const size_t n = static_cast<size_t>(std::min<uint64_t>(unread_, size));
        if (!readAt(fd_, next_, buffer_.data(), n)) return false;
        crc_ = crc32(crc_, buffer_.data(), static_cast<uInt>(n));
        next_ += static_cast<off_t>(n);
        unread_ -= n;
        begin_ = 0;
        end_ = n;
        return true;
    }

    int fd_;
    off_t next_;
    uint64_t unread_;
    uLong crc_;
    std::vector<unsigned char> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
};

// A NUL-terminated field of a chunk; false when no NUL ends it within limit bytes.
bool readField(ChunkReader& data, size_t limit, std::string* field) {
    field->clear();
    for (size_t i = 0; i <= limit; ++i) {
        const int c = data.byte();
        if (c < 0) return false;
        if (c == 0) return true;
        field->push_back(static_cast<char>(c));
    }
    return false;
}

enum class TextOutcome { Found, TooLong, FieldTooLong, Damaged };

// Inflates the rest of a chunk's data; stops as soon as the text passes cap
// bytes, so that a small chunk cannot make a huge text.
TextOutcome inflateText(ChunkReader& data, size_t cap, std::string* text) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return TextOutcome::Damaged;
    std::vector<unsigned char> in(1 << 16);
    std::vector<unsigned char> out(1 << 16);
    TextOutcome outcome = TextOutcome::Damaged;
    for (;;) {
        if (stream.avail_in == 0) {
            const size_t got = data.read(in.data(), in.size());
            if (got == 0) break;  // the stream ends before its end mark
            stream.next_in = in.data();
            stream.avail_in = static_cast<uInt>(got);
        }
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
        text->append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        if (text->size() > cap) {
            outcome = TextOutcome::TooLong;
            break;
        }
        if (status == Z_STREAM_END) {
            outcome = TextOutcome::Found;
            break;
        }
    }
    inflateEnd(&stream);
    return outcome;
}

// The text of a tEXt, zTXt or iTXt chunk whose keyword has been read, as UTF-8.
TextOutcome readText(ChunkReader& data, const unsigned char* type, size_t maxText, std::string* text) {
    const bool international = std::memcmp(type, "iTXt", 4) == 0;
    bool compressed = std::memcmp(type, "zTXt", 4) == 0;
    if (compressed && data.byte() != 0) return TextOutcome::Damaged;  // zlib is the only method
    if (international) {
        const int flag = data.byte();
        const int method = data.byte();
        if (flag < 0 || flag > 1 || method != 0) return TextOutcome::Damaged;
        compressed = flag == 1;
        // The language tag and the translated keyword, passed over.
        for (int field = 0; field < 2; ++field) {
            std::string ignored;
            if (!readField(data, MAX_ITXT_FIELD, &ignored))
                return ignored.size() > MAX_ITXT_FIELD ? TextOutcome::FieldTooLong : TextOutcome::Damaged;
        }
    }
    std::string raw;
    if (compressed) {
        // Latin-1 only grows in UTF-8, so the cap holds for it too.
        const TextOutcome inflated = inflateText(data, maxText, &raw);
        if (inflated != TextOutcome::Found) return inflated;
    } else {
        if (data.left() > maxText) return TextOutcome::TooLong;
        raw.resize(static_cast<size_t>(data.left()));
        if (data.read(reinterpret_cast<unsigned char*>(raw.data()), raw.size()) != raw.size()) return TextOutcome::Damaged;
    }
    if (!data.crcMatches()) return TextOutcome::Damaged;
    if (international) {
        if (!isUtf8Text(raw)) return TextOutcome::Damaged;
        *text = std::move(raw);
    } else {
        if (raw.find('\0') != std::string::npos) return TextOutcome::Damaged;
        *text = QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())).toUtf8().toStdString();
    }
    return text->size() > maxText ? TextOutcome::TooLong : TextOutcome::Found;
}

bool isTextChunk(const unsigned char* type) {
    return std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0;
}

// Whether every chunk of the file is whole and matches its CRC, up to the
// closing one: the PNG decoder would print its complaints about damaged pels
// on stderr by itself.
bool chunksIntact(int fd, off_t length) {
    for (off_t at = sizeof SIGNATURE;;) {
        unsigned char head[8];
        if (!readAt(fd, at, head, sizeof head)) return false;
        const uint32_t chunkLength = bigEndian32(head);
        if (chunkLength > MAX_CHUNK_LENGTH || at + 12 + off_t{chunkLength} > length) return false;
        ChunkReader data(fd, at + 8, chunkLength, head + 4);
        if (!data.crcMatches()) return false;
        if (std::memcmp(head + 4, "IEND", 4) == 0) return true;
        at += 12 + off_t{chunkLength};
    }
}

}  // namespace

BOOL PngWriteBitmap(HBITMAP bitmap, PCSZ path, PCSZ keyword, const std::string& text, std::string* error) {
    const QImage image = isLiveHandle(bitmap) ? copyOfSurface(bitmap->surface) : QImage();
    return writePng(image, path, keyword, text, error);
}

BOOL PngWriteWindow(HWND client, PCSZ path, PCSZ keyword, const std::string& text, std::string* error) {
    const bool hasSurface = isLiveWindow(client) && client->kind == WindowKind::Client;
    const QImage image = hasSurface ? copyOfSurface(client->surface) : QImage();
    return writePng(image, path, keyword, text, error);
}

BOOL PngCheckTarget(PCSZ path, std::string* error) {
    if (!checkTarget(path, error)) return FALSE;
    // The write's own first step, undone: its temporary file in the folder.
    QSaveFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::WriteOnly))
        return failWith(error, "Cannot write " + std::string(path) + ": " + reasonOf(file.errorString()) + ".");
    file.cancelWriting();
    return TRUE;
}

BOOL PngReadText(PCSZ path, PCSZ keyword, size_t maxText, std::string* text, std::string* error) {
    return PngReadTextAndSize(path, keyword, maxText, text, nullptr, error);
}

BOOL PngReadTextAndSize(PCSZ path, PCSZ keyword, size_t maxText, std::string* text, SIZEL* size, std::string* error) {
    if (!path || !*path) return failWith(error, "Cannot read the picture: no file name was given.");
    const std::string cannot = "Cannot read " + std::string(path) + ": ";
    if (!isKeyword(keyword)) return failWith(error, cannot + "the text's keyword is not a valid PNG keyword.");
    const PngFile file = openPng(path, cannot, error);
    if (file.fd < 0) return FALSE;
    const int fd = file.fd;
    const off_t length = file.length;
    unsigned char head[sizeof IEND_CHUNK];
    const std::string damaged = cannot + "the picture is incomplete or damaged.";

    // Only chunk headers are read on the way, and the header's size: the
    // pels are skipped unread.
    SIZEL pels{0, 0};
    const std::string quoted = "\"" + std::string(keyword) + "\"";
    for (off_t at = sizeof SIGNATURE, chunks = 0;; ++chunks) {
        if (at >= TEXT_SEARCH_BYTES || chunks == TEXT_SEARCH_CHUNKS)
            return failWith(error, cannot + "it holds no " + quoted + " text within its first 16 MiB or 100000 chunks.");
        if (!readAt(fd, at, head, 8)) return failWith(error, damaged);
        const uint32_t chunkLength = bigEndian32(head);
        const unsigned char* type = head + 4;
        if (chunkLength > MAX_CHUNK_LENGTH || at + 12 + off_t{chunkLength} > length) return failWith(error, damaged);
        if (at == off_t{sizeof SIGNATURE}) {
            unsigned char extent[8];
            if (std::memcmp(type, "IHDR", 4) != 0 || chunkLength != 13 || !readAt(fd, at + 8, extent, sizeof extent) ||
                !ChunkReader(fd, at + 8, chunkLength, type).crcMatches())
                return failWith(error, damaged);
            const uint32_t width = bigEndian32(extent), height = bigEndian32(extent + 4);
            // A PNG's sides are 1 to 2^31 - 1.
            if (width == 0 || height == 0 || width > MAX_CHUNK_LENGTH || height > MAX_CHUNK_LENGTH)
                return failWith(error, damaged);
            pels = SIZEL{static_cast<LONG>(width), static_cast<LONG>(height)};
        }
        if (std::memcmp(type, "IEND", 4) == 0) break;
        if (isTextChunk(type)) {
            ChunkReader data(fd, at + 8, chunkLength, type);
            std::string found;
            if (readField(data, MAX_KEYWORD, &found) && found == keyword) {
                std::string value;
                switch (readText(data, type, maxText, &value)) {
                case TextOutcome::Found:
                    if (text) *text = std::move(value);
                    if (size) *size = pels;
                    return TRUE;
                case TextOutcome::TooLong:
                    return failWith(error, cannot + "its " + quoted + " text is longer than " + std::to_string(maxText) +
                                           " bytes.");
                case TextOutcome::FieldTooLong:
                    return failWith(error, cannot + "the language tag or translated keyword of its " + quoted +
                                           " text is longer than " + std::to_string(MAX_ITXT_FIELD) + " bytes.");
                case TextOutcome::Damaged:
                    return failWith(error, damaged);
                }
            }
        }
        at += 12 + off_t{chunkLength};
    }
    return failWith(error, cannot + "it holds no " + quoted + " text.");
}

BOOL PngReadBitmap(PCSZ path, HBITMAP bitmap, std::string* error) {
    if (!path || !*path) return failWith(error, "Cannot read the picture: no file name was given.");
    const std::string cannot = "Cannot read " + std::string(path) + ": ";
    if (!isLiveHandle(bitmap)) return failWith(error, cannot + "there is no bitmap to read it into.");
    PngFile opened = openPng(path, cannot, error);
    if (opened.fd < 0) return FALSE;
    const std::string damaged = cannot + "the picture is incomplete or damaged.";
    // The header's size first, from the file itself: the pels are decoded
    // only into a bitmap of that size, so a file cannot make the decoder take
    // more memory, nor have it complain of a size it refuses.
    unsigned char ihdr[8 + 8];
    if (!readAt(opened.fd, sizeof SIGNATURE, ihdr, sizeof ihdr) || bigEndian32(ihdr) != 13 ||
        std::memcmp(ihdr + 4, "IHDR", 4) != 0)
        return failWith(error, damaged);
    const uint32_t width = bigEndian32(ihdr + 8), height = bigEndian32(ihdr + 12);
    Surface& surface = bitmap->surface;
    DosEnterCritSec();
    const QSize target(surface.width, surface.height);
    DosExitCritSec();
    if (width != uint32_t(target.width()) || height != uint32_t(target.height()))
        return failWith(error, cannot + "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                               " pels, not " + std::to_string(target.width()) + " x " +
                               std::to_string(target.height()) + ".");
    if (!chunksIntact(opened.fd, opened.length)) return failWith(error, damaged);
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return failWith(error, cannot + reasonOf(file.errorString()) + ".");
    opened.fd = -1;  // the QFile closes it now
    QImageReader reader(&file, "png");
    QImage image;
    if (!reader.read(&image) || image.size() != target) return failWith(error, damaged);
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return failWith(error, damaged);
    // The bitmap's own pels are replaced, row by row, inside the critical
    // section like every other write to a surface.
    DosEnterCritSec();
    const bool same = surface.width == target.width() && surface.height == target.height() && surface.pels;
    if (same) {
        for (int y = 0; y < target.height(); ++y)
            std::memcpy(surface.pels + y * surface.stride, image.constScanLine(y),
                        static_cast<size_t>(target.width()) * sizeof(QRgb));
        setDirty(surface, QRect(0, 0, target.width(), target.height()));
    }
    DosExitCritSec();
    return same ? TRUE : failWith(error, cannot + "the bitmap changed its size meanwhile.");
}
