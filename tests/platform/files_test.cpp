// PNG pictures with a text chunk, the standard file dialog and the progress
// dialog, on the offscreen platform, with real files in a folder of their own.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pmdialog.h"
#include "platform/pmfile.h"
#include "platform/pmgpi.h"
#include "platform/pmpng.h"
#include "platform/pmprogress.h"
#include "platform/pmwin.h"
#include "platform/testing.h"

namespace fs = std::filesystem;

namespace {

// The keyword under which every test writes and reads its text; the expected error messages quote
// it literally, so changing it means changing those strings too.
constexpr char KEY[] = "DEZorir";
// The page size passed to every GpiCreatePS in this file.
constexpr SIZEL PAGE{0, 0};
// A text limit of 2^30 bytes, which no test file comes near, so that a failed read is always
// caused by the file and never by the limit.
constexpr size_t NO_LIMIT = 1u << 30;

// The button-1-down messages that reached the client window; SetUp empties it, and the progress
// tests use it to see whether a click got through.
std::vector<ULONG> clientButtons;

// Records only WM_BUTTON1DOWN and passes every message, that one included, on to default
// processing.
MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1DOWN) clientButtons.push_back(msg);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The 16 colours of the table in a pattern with no symmetry, so that a
// mirrored or shifted picture differs.
LONG colourAt(LONG x, LONG y) { return CLR_BLUE + (x * 7 + y * y * 3 + x * y) % 15; }

// A memory bitmap in device pels with the pattern set pel by pel.
struct PatternBitmap {
    // Opens a memory DC, creates a pel-unit presentation space associated with it, and makes a
    // 24-bit bitmap that is set into that space so drawing lands in the bitmap; blank erases it
    // instead of drawing, so a read can be checked to have filled or left it.
    PatternBitmap(LONG cx, LONG cy, bool blank = false) {
        hdc = DevOpenDC(NULLHANDLE, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
        hps = GpiCreatePS(NULLHANDLE, hdc, &PAGE, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
        BITMAPINFOHEADER2 header{};
        header.cbFix = sizeof header;
        header.cx = ULONG(cx);
        header.cy = ULONG(cy);
        header.cPlanes = 1;
        header.cBitCount = 24;
        hbm = GpiCreateBitmap(hps, &header, 0, nullptr, nullptr);
        GpiSetBitmap(hps, hbm);
        if (blank)
            GpiErase(hps);
        else
            drawPattern(hps, cx, cy);
    }
    // Frees the presentation space before its DC, and deletes the bitmap last, after the space it
    // was set into is gone.
    ~PatternBitmap() {
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
        GpiDeleteBitmap(hbm);
    }
    // Draws one GpiSetColor and GpiSetPel pair per pel, so 64 × 48 costs 3,072 pairs; it is static
    // so that a window's presentation space can get the same pattern as a bitmap.
    static void drawPattern(HPS hps, LONG cx, LONG cy) {
        for (LONG y = 0; y < cy; ++y) {
            for (LONG x = 0; x < cx; ++x) {
                GpiSetColor(hps, colourAt(x, y));
                const POINTL p{x, y};
                GpiSetPel(hps, &p);
            }
        }
    }
    // The handles are made in the constructor and freed in the destructor.
    HDC hdc;
    HPS hps;
    HBITMAP hbm;
};

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the file or truncates it, then writes the bytes unchanged.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// PNG files put together by hand, for what the writer never makes.
uint32_t crc32Of(const std::string& bytes) {
    // Bitwise CRC as carried in PNG chunk trailers: it starts from all ones and is complemented at
    // the end.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Most significant byte first, as PNG stores lengths, sizes and CRCs; for example 13 gives the
// bytes 00 00 00 0D.
std::string bigEndian(uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// The length counts only the data, while the CRC covers type and data but not the length; an empty
// IEND comes out as 12 bytes.
std::string chunk(const std::string& type, const std::string& data) {
    return bigEndian(uint32_t(data.size())) + type + data + bigEndian(crc32Of(type + data));
}

// The eight-byte signature, then the given chunks in order, then an IEND that every file built
// here gets.
std::string pngOf(const std::vector<std::string>& chunks) {
    std::string png = "\x89PNG\r\n\x1a\n";
    for (const std::string& c : chunks) png += c;
    return png + chunk("IEND", "");
}

// 13 bytes of IHDR data: width, height, bit depth 8, colour type 2, then zero compression, filter
// and interlace; the five-byte brace list is those last five bytes.
std::string header(uint32_t width, uint32_t height) {
    return chunk("IHDR", bigEndian(width) + bigEndian(height) + std::string{8, 2, 0, 0, 0});
}

// The keyword, a single NUL separator, then the text with no terminator.
std::string textChunk(const std::string& keyword, const std::string& text) {
    return chunk("tEXt", keyword + std::string(1, '\0') + text);
}

// After the keyword's NUL come a zero compression flag and a zero method (the second and third
// NULs), then language, NUL, translated keyword, NUL and the uncompressed text.
std::string itxtChunk(const std::string& keyword, const std::string& language, const std::string& translated,
                      const std::string& text) {
    const std::string nul(1, '\0');
    return chunk("iTXt", keyword + nul + nul + nul + language + nul + translated + nul + text);
}

// Each test gets its own temporary folder, a visible frame whose client is 64 × 48 pels, and empty
// records of dialogs and clicks.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the array itself becomes the folder's path.
        char pattern[] = "/tmp/dezorir-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        hab = WinInitialize(0);
        WinRegisterClass(hab, "FilesTestClient", clientProc, 0, 0);
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU;
        // The client window handle comes back through &client; the frame is what TearDown
        // destroys.
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "FilesTestClient", "Owner", 0, NULLHANDLE, 1, &client);
        // The resize is only seen after events are pumped, so this waits until the surface reports
        // 64 × 48; the ASSERT fails if it never does.
        TestResizeClient(client, 64, 48);
        ASSERT_TRUE(TestPumpUntil([&] {
            const SIZEL size = TestQueryWindowSurfaceSize(client);
            return size.cx == 64 && size.cy == 48;
        }));
        // The click list is a namespace global, and the platform keeps its dialog and progress
        // records across tests, so all three are cleared here.
        clientButtons.clear();
        TestClearFileDialogs();
        TestClearProgressDialogs();
    }
    void TearDown() override {
        // Every answer scripted with TestAnswerFileDialogs must have been taken by some dialog.
        EXPECT_EQ(TestUnusedFileDialogAnswers(), 0u);
        WinDestroyWindow(frame);
        TestPumpEvents();
        // Two tests leave the folder without write permission; restoring it first lets remove_all
        // delete the entries.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }

    // The full path of a name inside the test folder.
    std::string at(const std::string& name) const { return (dir / name).string(); }

    // The names in the folder, sorted: a failed write leaves nothing of its own.
    std::vector<std::string> listing() const {
        // Only entries directly in the folder are listed, so a temporary file left beside the
        // target would show up here.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Writes a 5 × 3 pattern bitmap; the EXPECT still returns the path when the write fails, so a
    // test goes on and reports its own checks as well.
    std::string writeText(const std::string& name, const std::string& text, PCSZ keyword = KEY) {
        const PatternBitmap bitmap(5, 3);
        std::string error;
        EXPECT_TRUE(PngWriteBitmap(bitmap.hbm, at(name).c_str(), keyword, text, &error)) << error;
        return at(name);
    }

    // FDS_CENTER is always added, which the recorded flags are checked for; the suggested name is
    // copied only up to one byte less than the buffer.
    FILEDLG fileDialog(ULONG flags, const std::string& suggested) {
        FILEDLG fd;
        fd.fl = flags | FDS_CENTER;
        fd.pszTitle = "Save Picture";
        fd.pszIType = "PNG pictures";
        fd.pszPattern = "*.png";
        suggested.copy(fd.szFullFile, sizeof fd.szFullFile - 1);
        return fd;
    }

    // The test folder; every file a test makes goes here.
    fs::path dir;
    HAB hab = nullptr;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

// ---------------------------------------------------------------- PNG text

TEST_F(FilesTest, TextComesBackByteForByteUpToItsLimit) {
    // Grows in whole lines until it reaches 100 KiB; each line is numbered by the size so far and
    // mixes two-, three- and four-byte UTF-8 characters.
    std::string large;
    while (large.size() < 100 * 1024) large += "run " + std::to_string(large.size()) + " θ=π/3 J=0.25 ✓ 𝜃\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"short ASCII", "K 0.971635"},
        {"Latin-1 lines with blank lines and edge spaces", "  Zorir picture 1\n\nK 0.97 caf\xc3\xa9\n\n  end  \n"},
        {"tabs and carriage returns", "a\tb\r\nc\t\t\r\n"},
        {"100 KB of UTF-8", large},
        {"empty", ""},
    };
    // Every case writes the same name, so each write replaces the one before it, and the final
    // listing shows that no temporary file is left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeText("text.png", c.text);
        // Starts as "stale" so a successful read has to overwrite it, with nothing in the empty
        // case.
        std::string text = "stale";
        std::string error;
        // A limit equal to the text's size succeeds and one byte less fails; for "K 0.971635" (10
        // bytes) a limit of 10 reads it and 9 gives "longer than 9 bytes".
        EXPECT_TRUE(PngReadText(path.c_str(), KEY, c.text.size(), &text, &error)) << error;
        EXPECT_EQ(text, c.text);
        // The empty text is skipped because size() - 1 would wrap around to the largest size_t.
        if (c.text.empty()) continue;
        EXPECT_FALSE(PngReadText(path.c_str(), KEY, c.text.size() - 1, &text, &error));
        EXPECT_EQ(error, "Cannot read " + path + ": its \"DEZorir\" text is longer than " +
                             std::to_string(c.text.size() - 1) + " bytes.");
    }
    // One file and nothing else: no temporary name is left after five replacements.
    EXPECT_EQ(listing(), std::vector<std::string>{"text.png"});
}

// An odd width makes each 24-bit row 37 × 3 = 111 bytes, not a multiple of four, so how rows are
// laid out matters to the result.
TEST_F(FilesTest, WrittenBitmapHasTheSamePelsInAnRgbPngWithoutAlpha) {
    const PatternBitmap bitmap(37, 23);
    const std::string path = at("pels.png");
    std::string error;
    ASSERT_TRUE(PngWriteBitmap(bitmap.hbm, path.c_str(), KEY, "pels", &error)) << error;
    LONG width = 0;
    LONG height = 0;
    std::vector<ULONG> pels;
    ASSERT_TRUE(TestReadPngPels(path.c_str(), &width, &height, &pels));
    ASSERT_EQ(width, 37);
    ASSERT_EQ(height, 23);
    // Each PNG pel at row y and column x is compared with the bitmap's pel at the same x and y.
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            ASSERT_EQ(pels[size_t(y * width + x)], TestQueryBitmapPel(bitmap.hbm, x, y)) << x << "," << y;
    // IHDR: bit depth 8, colour type 2 (RGB).
    const std::string bytes = readFile(path);
    // The 8-byte signature plus the 4-byte length put the type at offset 12; data starts at 16,
    // with the width at 16–19, the height at 20–23, the bit depth at 24 and the colour type at 25.
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(int(bytes[24]), 8);
    EXPECT_EQ(int(bytes[25]), 2);
}

// Draws the pattern straight onto the client's surface, which SetUp sized to 64 × 48, then saves
// the window rather than a bitmap.
TEST_F(FilesTest, WrittenWindowHasThePelsOfItsSurface) {
    HPS hps = WinGetPS(client);
    PatternBitmap::drawPattern(hps, 64, 48);
    WinReleasePS(hps);
    const std::string path = at("window.png");
    std::string error;
    ASSERT_TRUE(PngWriteWindow(client, path.c_str(), KEY, "window", &error)) << error;
    LONG width = 0;
    LONG height = 0;
    std::vector<ULONG> pels;
    ASSERT_TRUE(TestReadPngPels(path.c_str(), &width, &height, &pels));
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            ASSERT_EQ(pels[size_t(y * width + x)], TestQueryWindowPel(client, x, y)) << x << "," << y;
    std::string text;
    // The text written along with the window's pels comes back under the same keyword.
    EXPECT_TRUE(PngReadText(path.c_str(), KEY, 100, &text, &error));
    EXPECT_EQ(text, "window");
}

// After the second write the file holds only the second text, and no temporary file remains beside
// it.
TEST_F(FilesTest, AWriteReplacesAFileOnlyOnceComplete) {
    const std::string path = writeText("picture.png", "first");
    writeText("picture.png", "second");
    std::string text;
    std::string error;
    EXPECT_TRUE(PngReadText(path.c_str(), KEY, 100, &text, &error));
    EXPECT_EQ(text, "second");
    EXPECT_EQ(listing(), std::vector<std::string>{"picture.png"});
}

// A folder and a named pipe are made first, and every refused write must leave exactly those two
// entries.
TEST_F(FilesTest, WriteFailuresSayWhyAndLeaveNothingBehind) {
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
        std::string text;
        std::string reason;
    } cases[] = {
        {"missing folder", at("none/x.png"), "t", "the folder " + at("none") + " does not exist"},
        {"a folder", at("folder"), "t", "it is a folder"},
        {"a pipe", at("pipe"), "t", "it is not a regular file"},
        {"text not UTF-8", at("x.png"), "caf\xe9", "the text is not valid UTF-8"},
    };
    // One bitmap serves all cases, because every refusal happens before any pel would be written.
    const PatternBitmap bitmap(4, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The non-UTF-8 case holds a lone 0xE9 byte, which starts no valid UTF-8 sequence, so it
        // is refused before x.png exists.
        EXPECT_FALSE(PngWriteBitmap(bitmap.hbm, c.path.c_str(), KEY, c.text, &error));
        EXPECT_EQ(error, "Cannot write " + c.path + ": " + c.reason + ".");
        EXPECT_EQ(listing(), (std::vector<std::string>{"folder", "pipe"}));
    }
    // The pipe is still a pipe and nothing was written into the folder.
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST_F(FilesTest, WriteWithoutPermissionSaysSo) {
    const PatternBitmap bitmap(4, 4);
    // The folder is then made read and search only for everyone, so no new entry can be created in
    // it.
    const std::string path = at("x.png");
    // The child exits 0 only when the write failed and the folder is still empty, and 2 when it
    // cannot drop root; its stderr must match the message, with the final dot escaped for the
    // regex.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Root writes anywhere, so the write runs in a child that gives up being root.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
            std::string error;
            const BOOL written = PngWriteBitmap(bitmap.hbm, path.c_str(), KEY, "t", &error);
            std::fprintf(stderr, "%s\n", error.c_str());
            _exit(written || !listing().empty() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "Cannot write " + path + ": Permission denied\\.");
}

// Writes that fail half-way (a full disk) are made with a file size limit,
// which fails them the same way: the write system call refuses.
TEST_F(FilesTest, AWriteThatFailsHalfWayKeepsTheOldFile) {
    // The existing file whose bytes must survive the failed replacement.
    const std::string path = writeText("picture.png", "old");
    const std::string old = readFile(path);
    std::string noise;
    // A linear congruential sequence gives 256 KiB of printable bytes from '!' to 'z' (90 symbols,
    // about 6.5 bits each), which cannot shrink below the 64 KiB limit set next.
    for (uint32_t x = 1; noise.size() < 256 * 1024; x = x * 1103515245u + 12345u) noise += char('!' + (x >> 16) % 90);
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Past RLIMIT_FSIZE the kernel sends SIGXFSZ, which would end the process; ignored, the write
    // call fails with "File too large" instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &limited);
    const PatternBitmap bitmap(4, 4);
    std::string error;
    const BOOL written = PngWriteBitmap(bitmap.hbm, path.c_str(), KEY, noise, &error);
    // The limit and handler are restored right after the write, before readFile and the checks
    // run.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "Cannot write " + path + ": File too large.");
    // The old bytes are intact and no temporary file is left, so the partial write went to a
    // separate name.
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(listing(), std::vector<std::string>{"picture.png"});
}

TEST_F(FilesTest, ReadFailuresSayWhy) {
    // A fully valid file that the damaged files below are cut from.
    const std::string good = readFile(writeText("good.png", "some text that is long enough to be compressed"));
    // Holds text only under the keyword "Software", so the file is valid but lacks the wanted
    // text.
    writeText("other.png", "t", "Software");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
    writeFile(dir / "empty.png", "");
    writeFile(dir / "text.png", "K 0.97\nranges 0 6.28\n");
    // The first half of the good file, so it stops in the middle of its chunks.
    writeFile(dir / "truncated.png", good.substr(0, good.size() / 2));
    // 20 bytes are the signature, the IHDR length and type, and the width; the last 12 are the
    // IEND chunk, so the IHDR is cut short.
    writeFile(dir / "short.png", good.substr(0, 20) + good.substr(good.size() - 12));
    // Changes the first letter of the stored text, so that chunk's CRC no longer matches its data.
    std::string corrupt = readFile(writeText("corrupt.png", "plain"));
    corrupt[corrupt.find("plain")] = 'P';
    writeFile(dir / "corrupt.png", corrupt);
    const std::string signature = "\x89PNG\r\n\x1a\n";
    const std::string head = header(5, 3);
    std::string badCrc = head;
    // Flips the lowest bit of the IHDR's CRC, so the first chunk after the signature is already
    // damaged.
    badCrc.back() ^= 1;
    writeFile(dir / "header-crc.png", pngOf({badCrc, textChunk(KEY, "t")}));
    // A gigabyte of empty chunks (zero bytes: length 0, type 0, CRC 0), sparse,
    // so a few kilobytes on disk; and a text behind 16 MiB of pels.
    const uint64_t emptyChunks = (uint64_t{1} << 30) / 12;
    {
        // Seeking past the end leaves a hole read back as zeros, so 2^30 / 12 = 89,478,485
        // twelve-byte chunks of zeros take almost no disk space.
        std::ofstream out(dir / "sparse.png", std::ios::binary);
        out << signature << head;
        out.seekp(std::streamoff(signature.size() + head.size() + 12 * emptyChunks));
        out << chunk("IEND", "");
    }
    {
        // An IDAT that claims 16 << 20 = 16,777,216 bytes; the seek skips over them, so the text
        // chunk starts past the reader's byte bound.
        const uint32_t pels = 16u << 20;
        std::ofstream out(dir / "far.png", std::ios::binary);
        out << signature << head << bigEndian(pels) << "IDAT";
        out.seekp(std::streamoff(signature.size() + head.size() + 8 + pels));
        // The four zero bytes close the IDAT where its CRC belongs; the text and IEND follow it.
        out << bigEndian(0) << textChunk(KEY, "far") << chunk("IEND", "");
    }
    // One byte more than the 1,024 that TheReaderTakesWhatIsWithinItsBounds shows is read.
    const std::string longField(1025, 'a');
    writeFile(dir / "language.png", pngOf({head, itxtChunk(KEY, longField, "", "t")}));
    writeFile(dir / "translated.png", pngOf({head, itxtChunk(KEY, "en", longField, "t")}));
    const std::string tooLong = " text is longer than 1024 bytes";
    const struct {
        const char* name;
        std::string reason;
    } cases[] = {
        {"missing.png", "No such file or directory"},
        {"folder", "it is a folder"},
        {"pipe", "it is not a regular file"},
        {"empty.png", "the file is empty"},
        {"text.png", "it is not a PNG picture"},
        {"truncated.png", "the picture is incomplete or damaged"},
        {"short.png", "the picture is incomplete or damaged"},
        {"corrupt.png", "the picture is incomplete or damaged"},
        {"other.png", "it holds no \"DEZorir\" text"},
        // Hostile files, refused at once whatever size they claim or have.
        {"header-crc.png", "the picture is incomplete or damaged"},
        {"sparse.png", "it holds no \"DEZorir\" text within its first 16 MiB or 100000 chunks"},
        {"far.png", "it holds no \"DEZorir\" text within its first 16 MiB or 100000 chunks"},
        {"language.png", "the language tag or translated keyword of its \"DEZorir\"" + tooLong},
        {"translated.png", "the language tag or translated keyword of its \"DEZorir\"" + tooLong},
    };
    // NO_LIMIT keeps the size limit from being the cause, and text must stay "untouched", since a
    // failed read writes nothing to it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = at(c.name);
        std::string text = "untouched";
        std::string error;
        EXPECT_FALSE(PngReadText(path.c_str(), KEY, NO_LIMIT, &text, &error));
        EXPECT_EQ(error, "Cannot read " + path + ": " + c.reason + ".");
        EXPECT_EQ(text, "untouched");
    }
}

// A target is asked about before a long drawing: it refuses as the write
// would, and leaves nothing behind either way.
TEST_F(FilesTest, ATargetCheckedBeforeTheWriteRefusesAsTheWriteWould) {
    // The same folder and pipe as in the write-failure test, plus an existing file that must
    // survive.
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
    const std::string kept = writeText("kept.png", "kept");
    const std::vector<std::string> before = listing();
    std::string error;
    // A new name and an existing file are both accepted, and the check creates nothing.
    EXPECT_TRUE(PngCheckTarget(at("new.png").c_str(), &error)) << error;
    EXPECT_TRUE(PngCheckTarget(kept.c_str(), &error)) << error;
    const PatternBitmap bitmap(4, 4);
    // Each bad target is refused by the check and by the write with the very same message.
    for (const std::string& path : {at("none/x.png"), at("folder"), at("pipe")}) {
        std::string checked, written;
        EXPECT_FALSE(PngCheckTarget(path.c_str(), &checked)) << path;
        EXPECT_FALSE(PngWriteBitmap(bitmap.hbm, path.c_str(), KEY, "t", &written)) << path;
        EXPECT_EQ(checked, written);
    }
    // Neither the checks nor the refused writes changed the folder, and kept.png still holds its
    // text.
    EXPECT_EQ(listing(), before);
    std::string text;
    EXPECT_TRUE(PngReadText(kept.c_str(), KEY, 100, &text, &error));
    EXPECT_EQ(text, "kept");

    // A folder it may not write in; root writes anywhere, so a child that
    // gives up being root asks.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string path = at("x.png");
    // The child exits 0 only when the check refuses and the folder is unchanged; its message is
    // the one the refused write gives in WriteWithoutPermissionSaysSo.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
            std::string refusal;
            const BOOL allowed = PngCheckTarget(path.c_str(), &refusal);
            std::fprintf(stderr, "%s\n", refusal.c_str());
            _exit(allowed || listing() != before ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "Cannot write " + path + ": Permission denied\\.");
}

// The reader's bounds are not tighter than they say: fields of 1,024 bytes and
// a text that is the 100,000th chunk are read.
TEST_F(FilesTest, TheReaderTakesWhatIsWithinItsBounds) {
    // A language tag and a translated keyword of exactly 1,024 bytes each are read, where 1,025
    // are refused in ReadFailuresSayWhy.
    const std::string head = header(5, 3);
    const std::string longest(1024, 'a');
    writeFile(dir / "longest.png", pngOf({head, itxtChunk(KEY, longest, longest, "kept")}));
    std::string text, error;
    EXPECT_TRUE(PngReadText(at("longest.png").c_str(), KEY, NO_LIMIT, &text, &error)) << error;
    EXPECT_EQ(text, "kept");
    // Head plus 99,998 tIME chunks (seven bytes of data each) makes 99,999 entries, so the text is
    // chunk 100,000, with the IEND from pngOf after it.
    std::vector<std::string> chunks{head};
    chunks.resize(100'000 - 1, chunk("tIME", "1234567"));
    chunks.push_back(textChunk(KEY, "last"));
    writeFile(dir / "many.png", pngOf(chunks));
    EXPECT_TRUE(PngReadText(at("many.png").c_str(), KEY, NO_LIMIT, &text, &error)) << error;
    EXPECT_EQ(text, "last");
}

// A file is replaced through a temporary name 7 bytes longer than its own,
// which must fit in the folder: a name too long for it is refused before
// anything is drawn, and says so; a new file of that name is written.
TEST_F(FilesTest, ANameTooLongForTheTemporaryNameIsRefusedBeforehand) {
    // Every name has length bytes, made of length − 4 n's and ".png"; 248 + 7 = 255 still fits,
    // 249 + 7 = 256 does not, and a new name of 255 bytes is written without a temporary name.
    const PatternBitmap bitmap(4, 4);
    const struct {
        size_t length;
        bool exists;
        bool written;
    } cases[] = {{248, true, true}, {249, true, false}, {255, true, false}, {255, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.exists ? " existing" : " new"));
        const std::string path = at(std::string(c.length - 4, 'n') + ".png");
        if (c.exists) writeFile(path, "old");
        std::string checked, written;
        // The check must agree with the write, in its result and in its message.
        EXPECT_EQ(PngCheckTarget(path.c_str(), &checked), c.written);
        EXPECT_EQ(PngWriteBitmap(bitmap.hbm, path.c_str(), KEY, "new", &written), c.written) << written;
        EXPECT_EQ(checked, written);
        if (!c.written) {
            EXPECT_EQ(written, "Cannot write " + path + ": the name is too long to replace the file: the new picture "
                               "is written under a temporary name 7 bytes longer first, and this folder takes names of "
                               "at most 255 bytes.");
            EXPECT_EQ(readFile(path), "old");
        }
        // The file is removed after each case, and the empty listing shows that no temporary name
        // was left, even for a refusal.
        fs::remove(path);
        EXPECT_TRUE(listing().empty());
    }
}

// The size comes from the IHDR width and height, here 37 and 23.
TEST_F(FilesTest, TheTextComesWithThePicturesSizeFromItsHeader) {
    const PatternBitmap bitmap(37, 23);
    const std::string path = at("sized.png");
    std::string text, error;
    ASSERT_TRUE(PngWriteBitmap(bitmap.hbm, path.c_str(), KEY, "sized", &error)) << error;
    SIZEL size{0, 0};
    ASSERT_TRUE(PngReadTextAndSize(path.c_str(), KEY, 100, &text, &size, &error)) << error;
    EXPECT_EQ(text, "sized");
    EXPECT_EQ(size.cx, 37);
    EXPECT_EQ(size.cy, 23);
    // A header with a zero side describes no picture.
    writeFile(dir / "flat.png", pngOf({header(0, 5), textChunk(KEY, "flat")}));
    // Preset to 1 × 1 so that the refused read must leave the size as it was.
    size = SIZEL{1, 1};
    EXPECT_FALSE(PngReadTextAndSize(at("flat.png").c_str(), KEY, 100, &text, &size, &error));
    EXPECT_EQ(error, "Cannot read " + at("flat.png") + ": the picture is incomplete or damaged.");
    EXPECT_EQ(size.cx, 1);
}

TEST_F(FilesTest, ReadingTheTextLeavesThePelsUndecoded) {
    // Far too large to decode, with pels that are not even valid: only the
    // chunk headers are read on the way to the text, which follows them.
    const std::string huge = pngOf({header(1u << 30, 1u << 30), textChunk("Software", "elsewhere"),
                                    chunk("IDAT", std::string(4096, '\x55')), textChunk(KEY, "after the pels")});
    // Claims 2^30 pels a side, holds 4,096 bytes of 0x55 as pel data, and keeps the wanted text
    // after that data.
    writeFile(dir / "huge.png", huge);
    const std::string path = at("huge.png");
    std::string text;
    std::string error;
    EXPECT_TRUE(PngReadText(path.c_str(), KEY, 100, &text, &error)) << error;
    EXPECT_EQ(text, "after the pels");
    LONG width = 0;
    LONG height = 0;
    std::vector<ULONG> pels;
    // Decoding the pels of the same file fails, so the text read above did not need them.
    EXPECT_FALSE(TestReadPngPels(path.c_str(), &width, &height, &pels));
}

// ---------------------------------------------------------------- PNG pels

TEST_F(FilesTest, PelsReadBackIntoABitmapOfTheirSize) {
    // The target below starts blank, so every matching pel must come from the read.
    const PatternBitmap written(37, 23);
    const std::string path = at("pels.png");
    std::string error;
    ASSERT_TRUE(PngWriteBitmap(written.hbm, path.c_str(), KEY, "pels", &error)) << error;
    const PatternBitmap read(37, 23, /*blank=*/true);
    ASSERT_TRUE(PngReadBitmap(path.c_str(), read.hbm, &error)) << error;
    for (LONG y = 0; y < 23; ++y)
        for (LONG x = 0; x < 37; ++x)
            ASSERT_EQ(TestQueryBitmapPel(read.hbm, x, y), TestQueryBitmapPel(written.hbm, x, y)) << x << "," << y;
}

// Every refusal says why and leaves the bitmap as it was; the size is read
// from the header first, so a picture too large for the bitmap is never
// decoded (this one claims 2^30 a side).
TEST_F(FilesTest, PelsAreReadOnlyFromAWholePictureOfTheBitmapsSize) {
    // A good 37 × 23 file, from which the damaged ones are made.
    const PatternBitmap written(37, 23);
    std::string error;
    ASSERT_TRUE(PngWriteBitmap(written.hbm, at("good.png").c_str(), KEY, "pels", &error)) << error;
    const std::string bytes = readFile(at("good.png"));
    // Drops the last 30 bytes: the 12-byte IEND and the end of the IDAT chunk.
    writeFile(dir / "cut.png", bytes.substr(0, bytes.size() - 30));
    std::string spoiled = bytes;
    // data is the first byte of the IDAT data, just past its type; the fourth byte is inverted, so
    // that chunk's CRC no longer matches.
    const size_t data = spoiled.find("IDAT") + 4;
    spoiled[data + 3] = static_cast<char>(~spoiled[data + 3]);
    writeFile(dir / "spoiled.png", spoiled);
    writeFile(dir / "huge.png", pngOf({header(1u << 30, 1u << 30), chunk("IDAT", std::string(64, '\x55'))}));
    writeFile(dir / "notes.png", "notes\n");
    fs::create_directory(dir / "folder.png");
    const std::string damaged = ": the picture is incomplete or damaged.";
    const struct {
        std::string name;
        LONG width, height;
        std::string message;  // after "Cannot read PATH"
    } cases[] = {
        {"good.png", 36, 23, ": the picture is 37 x 23 pels, not 36 x 23."},
        {"huge.png", 37, 23, ": the picture is 1073741824 x 1073741824 pels, not 37 x 23."},
        {"cut.png", 37, 23, damaged},
        {"spoiled.png", 37, 23, damaged},
        {"notes.png", 37, 23, ": it is not a PNG picture."},
        {"folder.png", 37, 23, ": it is a folder."},
        {"absent.png", 37, 23, ": No such file or directory."},
    };
    for (const auto& c : cases) {
        // A fresh blank target for each case; pel (3, 4) lies inside even the 36-wide one and must
        // be the same after the refusal.
        const PatternBitmap target(c.width, c.height, /*blank=*/true);
        const ULONG before = TestQueryBitmapPel(target.hbm, 3, 4);
        // Sizes are reported as width x height; 1073741824 is 2^30, as the header of huge.png
        // claims.
        EXPECT_FALSE(PngReadBitmap(at(c.name).c_str(), target.hbm, &error)) << c.name;
        EXPECT_EQ(error, "Cannot read " + at(c.name) + c.message);
        EXPECT_EQ(TestQueryBitmapPel(target.hbm, 3, 4), before) << c.name;
    }
}

// ---------------------------------------------------------------- file dialog

TEST_F(FilesTest, ScriptedFileDialogsAnswerAndAreRecorded) {
    // With a scripted answer, a save dialog adds ".png" unless the name already ends in it in any
    // case; a dot in a folder name does not count; an open dialog keeps the name as given;
    // cancelling leaves the suggested name.
    const struct {
        const char* name;
        ULONG flags;
        std::string answer;
        ULONG expected;
        std::string path;
    } cases[] = {
        {"save adds the extension", FDS_SAVEAS_DIALOG, at("picture"), DID_OK, at("picture.png")},
        {"save keeps one", FDS_SAVEAS_DIALOG, at("picture.PNG"), DID_OK, at("picture.PNG")},
        {"save in a dotted folder", FDS_SAVEAS_DIALOG, at("v1.2/picture"), DID_OK, at("v1.2/picture.png")},
        {"open takes the name as it is", FDS_OPEN_DIALOG, at("picture"), DID_OK, at("picture")},
        {"cancel", FDS_SAVEAS_DIALOG, "", DID_CANCEL, "suggested.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the record holds exactly this case's one dialog.
        TestClearFileDialogs();
        TestAnswerFileDialogs({c.answer});
        FILEDLG fd = fileDialog(c.flags, "suggested.png");
        // The call returns a handle even when the dialog is cancelled; the result itself is in
        // lReturn.
        EXPECT_NE(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE);
        EXPECT_EQ(fd.lReturn, c.expected);
        EXPECT_EQ(std::string(fd.szFullFile), c.path);
        const std::vector<TestFileDialog> shown = TestFileDialogs();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Save Picture");
        EXPECT_EQ(shown[0].suggested, "suggested.png");
        EXPECT_EQ(shown[0].flags, c.flags | FDS_CENTER);
        EXPECT_EQ(shown[0].pattern, "*.png");
        EXPECT_EQ(shown[0].owner, client);
        EXPECT_EQ(shown[0].answer, c.expected);
    }
}

// With no answer scripted the dialog cancels at once and records the cancel.
TEST_F(FilesTest, AFileDialogWithoutAnAnswerCancelsInsteadOfWaiting) {
    FILEDLG fd = fileDialog(FDS_OPEN_DIALOG, "");
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE);
    EXPECT_EQ(fd.lReturn, ULONG{DID_CANCEL});
    ASSERT_EQ(TestFileDialogs().size(), 1u);
    EXPECT_EQ(TestFileDialogs()[0].answer, ULONG{DID_CANCEL});

    FILEDLG wrongSize = fileDialog(FDS_OPEN_DIALOG, "");
    // A wrong cbSize makes the call return NULLHANDLE without showing anything, so the record
    // still holds one dialog.
    wrongSize.cbSize = 12;
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, client, &wrongSize), NULLHANDLE);
    EXPECT_EQ(TestFileDialogs().size(), 1u);
}

// The real dialog driven by keys: Return on an existing name asks about replacing, Esc answers No
// and a second Esc cancels; for a missing file in an open dialog, Esc closes the refusal and then
// cancels.
TEST_F(FilesTest, TheRealFileDialogTakesKeys) {
    writeFile(dir / "old.png", "old");
    const struct {
        const char* name;
        ULONG flags;
        std::string suggested;
        std::vector<int> keys;
        ULONG expected;
        std::string path;
    } cases[] = {
        {"Esc cancels", FDS_SAVEAS_DIALOG, at("new.png"), {TEST_KEY_ESCAPE}, DID_CANCEL, ""},
        {"Enter saves, adding the extension", FDS_SAVEAS_DIALOG, at("new"), {TEST_KEY_RETURN}, DID_OK, at("new.png")},
        {"replacing asks, and No keeps the dialog",
         FDS_SAVEAS_DIALOG, at("old.png"), {TEST_KEY_RETURN, TEST_KEY_ESCAPE, TEST_KEY_ESCAPE}, DID_CANCEL, ""},
        {"replacing asks, and Yes saves", FDS_SAVEAS_DIALOG, at("old.png"), {TEST_KEY_RETURN, TEST_KEY_Y}, DID_OK, at("old.png")},
        {"open takes an existing file", FDS_OPEN_DIALOG, at("old.png"), {TEST_KEY_RETURN}, DID_OK, at("old.png")},
        {"open refuses a missing one",
         FDS_OPEN_DIALOG, at("gone.png"), {TEST_KEY_RETURN, TEST_KEY_ESCAPE, TEST_KEY_ESCAPE}, DID_CANCEL, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestClearFileDialogs();
        TestPressKeysInNextRealFileDialog(c.keys);
        FILEDLG fd = fileDialog(c.flags, c.suggested);
        EXPECT_NE(WinFileDlg(HWND_DESKTOP, client, &fd), NULLHANDLE);
        EXPECT_EQ(fd.lReturn, c.expected);
        // On cancel szFullFile keeps the suggested name, while the recorded path is empty.
        EXPECT_EQ(std::string(fd.szFullFile), c.expected == DID_OK ? c.path : c.suggested);
        ASSERT_EQ(TestFileDialogs().size(), 1u);
        EXPECT_EQ(TestFileDialogs()[0].path, c.path);
    }
    // No dialog wrote to the file, not even after Yes to replacing it.
    EXPECT_EQ(readFile(dir / "old.png"), "old");
}

// A dialog starts in the folder of the last file chosen, kept in the user's
// settings between runs; else in the user's pictures folder, else at home;
// never in the program's working folder.
TEST_F(FilesTest, FileDialogsStartWhereTheLastFileWasChosen) {
    // HOME points at a home inside the test folder, and the settings file is removed, so the first
    // dialog has no last folder.
    const char* const oldHome = std::getenv("HOME");
    const std::string keptHome = oldHome ? oldHome : "";
    const fs::path home = dir / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    const fs::path settings = fs::path(std::getenv("XDG_CONFIG_HOME")) / "dezorir" / "dezorir.conf";
    fs::remove(settings);
    // Returns the folder that this dialog was recorded to start in, so each answer shows up only
    // in the next call's result.
    const auto startOfNext = [&](ULONG flags, const std::string& answer) {
        TestClearFileDialogs();
        TestAnswerFileDialogs({answer});
        FILEDLG fd = fileDialog(flags, "suggested.png");
        WinFileDlg(HWND_DESKTOP, client, &fd);
        return TestFileDialogs().at(0).folder;
    };
    // No settings and no Pictures folder gives home; once home/Pictures exists, that is used.
    EXPECT_EQ(startOfNext(FDS_SAVEAS_DIALOG, ""), home.string());
    fs::create_directory(home / "Pictures");
    EXPECT_EQ(startOfNext(FDS_OPEN_DIALOG, ""), (home / "Pictures").string());

    fs::create_directory(dir / "elsewhere");
    // This dialog still starts in Pictures; its answer makes elsewhere the last folder for the
    // next one.
    EXPECT_EQ(startOfNext(FDS_SAVEAS_DIALOG, at("elsewhere/saved")), (home / "Pictures").string());
    // A cancelled dialog leaves the folder as it was; an open sets it too.
    EXPECT_EQ(startOfNext(FDS_SAVEAS_DIALOG, ""), at("elsewhere"));
    // Cancelling kept elsewhere, so this open dialog starts there, and its answer moves the last
    // folder to other.
    fs::create_directory(dir / "other");
    EXPECT_EQ(startOfNext(FDS_OPEN_DIALOG, at("other/x.png")), at("elsewhere"));
    EXPECT_EQ(startOfNext(FDS_OPEN_DIALOG, ""), at("other"));
    // A later run finds the folder in the settings file.
    EXPECT_NE(readFile(settings).find(at("other")), std::string::npos) << readFile(settings);
    // Writes the settings file as an earlier run would leave it, with lastFolder under the files
    // section.
    fs::create_directory(dir / "earlier run");
    writeFile(settings, "[files]\nlastFolder=" + at("earlier run") + "\n");
    EXPECT_EQ(startOfNext(FDS_SAVEAS_DIALOG, ""), at("earlier run"));
    // A folder removed since is passed over.
    fs::remove(dir / "earlier run");
    EXPECT_EQ(startOfNext(FDS_OPEN_DIALOG, ""), (home / "Pictures").string());
    // Puts back the HOME that was kept at the start.
    setenv("HOME", keptHome.c_str(), 1);
}

// The real dialog shows the folder it starts in, with the suggested name.
TEST_F(FilesTest, TheRealFileDialogOpensInTheLastFolder) {
    // A scripted first dialog makes last the remembered folder; the real second dialog, given only
    // Return, joins that folder with its suggested name.
    fs::create_directory(dir / "last");
    TestAnswerFileDialogs({at("last/first.png")});
    FILEDLG first = fileDialog(FDS_SAVEAS_DIALOG, "first.png");
    WinFileDlg(HWND_DESKTOP, client, &first);
    TestClearFileDialogs();
    TestPressKeysInNextRealFileDialog({TEST_KEY_RETURN});
    FILEDLG fd = fileDialog(FDS_SAVEAS_DIALOG, "second.png");
    WinFileDlg(HWND_DESKTOP, client, &fd);
    EXPECT_EQ(fd.lReturn, ULONG{DID_OK});
    EXPECT_EQ(std::string(fd.szFullFile), at("last/second.png"));
}

// ---------------------------------------------------------------- progress

TEST_F(FilesTest, ProgressAppearsOnlyAfterItsDelayAndBlocksTheOwner) {
    // Updates run until the dialog appears or 5 s pass; whenever it is seen, at least 150 ms must
    // have gone by since ProgressBegin.
    constexpr int DELAY_MS = 150;
    const auto begun = std::chrono::steady_clock::now();
    HPROGRESS progress = ProgressBegin(client, "Saving", "Writing the picture", DELAY_MS);
    const auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count();
    };
    for (int step = 0; !TestProgressShown() && elapsedMs() < 5000; ++step) {
        EXPECT_TRUE(ProgressUpdate(progress, step, 1e6));
        if (TestProgressShown()) {
            EXPECT_GE(elapsedMs(), DELAY_MS);
        }
    }
    ASSERT_TRUE(TestProgressShown());
    EXPECT_EQ(TestProgressDialogsShown(), 1u);
    // While the dialog is shown, a click on the owner never reaches clientProc; after ProgressEnd
    // the same click does.
    TestMouse(client, TEST_CLICK, 1, 10, 10);
    EXPECT_TRUE(clientButtons.empty());
    ProgressEnd(progress);
    EXPECT_FALSE(TestProgressShown());
    TestMouse(client, TEST_CLICK, 1, 10, 10);
    EXPECT_EQ(clientButtons.size(), 1u);
}

TEST_F(FilesTest, ShortWorkShowsNoProgress) {
    // A delay of 60 s is never reached by 100,000 quick updates, so no dialog is ever shown.
    HPROGRESS progress = ProgressBegin(client, "Saving", "Writing the picture", 60000);
    for (int step = 0; step < 100000; ++step) ASSERT_TRUE(ProgressUpdate(progress, step, 100000));
    ProgressEnd(progress);
    EXPECT_EQ(TestProgressDialogsShown(), 0u);
}

// Key 0 stands for pressing the Cancel button; the other case presses Esc.
TEST_F(FilesTest, CancelIsSeenByTheNextUpdates) {
    const struct {
        const char* name;
        int key;
    } cases[] = {{"the Cancel button", 0}, {"Esc", TEST_KEY_ESCAPE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestClearProgressDialogs();
        TestCancelNextProgress(c.key);
        // A delay of 0 shows the dialog at once, so the scripted cancel can act during the
        // updates.
        HPROGRESS progress = ProgressBegin(client, "Saving", "Writing the picture", 0);
        const auto begun = std::chrono::steady_clock::now();
        // Updates until one reports the cancel by returning false, or 5 s pass.
        while (ProgressUpdate(progress, 1, 2) && std::chrono::steady_clock::now() - begun < std::chrono::seconds(5)) {
        }
        EXPECT_EQ(TestProgressDialogsShown(), 1u);
        // Once cancelled, every later update keeps returning false, until ProgressEnd closes the
        // dialog.
        EXPECT_FALSE(ProgressUpdate(progress, 1, 2));
        ProgressEnd(progress);
        EXPECT_FALSE(TestProgressShown());
    }
}

}  // namespace
