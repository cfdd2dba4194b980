// The library's file is looked for and read on a thread of its own, which the
// caller waits for no longer than the time limit: even a read that blocks in
// the kernel (a stalled network or FUSE file system, where O_NONBLOCK means
// nothing) cannot hold the program up. Such a thread is left behind.
#include "platform/qt/help_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Extra time for the search to report a refusal at the deadline itself.
constexpr std::chrono::milliseconds REPORT_GRACE{250};
// How long one wait for data lasts before the deadline is looked at again.
constexpr int POLL_SLICE_MS = 50;

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

std::string errorText(int error) { return std::generic_category().message(error); }

std::string notInTime(std::chrono::milliseconds limit) {
    return "refused, not read in full within " + std::to_string(limit.count()) + " ms";
}

// The search, shared by the thread that runs it and the one that waits for
// it; the last of them to let go frees it.
struct SearchState {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    HelpFileSearch result;  // its notes grow as the search goes on
    std::string current;    // the file being looked at
};

void note(SearchState& state, std::string text) {
    std::lock_guard lock(state.mutex);
    state.result.notes.push_back(std::move(text));
}

// Reads `size` bytes of a regular file opened without blocking, waiting for
// data only until the deadline. Returns why it failed, or nothing.
std::string readInFull(int fd, size_t size, Clock::time_point deadline, std::chrono::milliseconds limit,
                       std::string* bytes) {
    bytes->resize(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, bytes->data() + got, size - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n == 0) return "refused, shorter than its size: it changed while it was read";
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return "refused, unreadable: " + errorText(errno);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return notInTime(limit);
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, static_cast<int>(std::min<long long>(left, POLL_SLICE_MS)));
    }
    return {};
}

void search(SearchState& state, const std::vector<HelpSearchPlace>& places, const std::string& name, size_t maxBytes,
            Clock::time_point deadline, std::chrono::milliseconds limit) {
    HelpFileSearch::Outcome outcome = HelpFileSearch::NotFound;
    std::string path;
    std::string bytes;
    for (const HelpSearchPlace& place : places) {
        if (place.folder.empty()) {
            note(state, place.unusable);
            continue;
        }
        const std::string candidate = place.folder + "/" + name;
        {
            std::lock_guard lock(state.mutex);
            state.current = candidate;
        }
        // A look first, which opens nothing: opening a device can have effects.
        struct stat info {};
        if (stat(candidate.c_str(), &info) != 0) {
            note(state, candidate + ": " + (errno == ENOENT || errno == ENOTDIR ? "not found" : errorText(errno)));
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            note(state, candidate + ": " + kindOf(info.st_mode) + ", not a regular file");
            continue;
        }
        // Something put in the file's place since the look is caught by the
        // descriptor's own status; without O_NONBLOCK, opening a FIFO would
        // wait for a writer.
        const int fd = open(candidate.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        std::string why;
        if (fd < 0) {
            why = "refused, cannot be opened: " + errorText(errno);
        } else if (fstat(fd, &info) != 0) {
            why = "refused, unreadable: " + errorText(errno);
        } else if (!S_ISREG(info.st_mode)) {
            close(fd);
            note(state, candidate + ": " + kindOf(info.st_mode) + ", not a regular file");
            continue;
        } else if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
            why = "refused, larger than the limit of " + std::to_string(maxBytes) + " bytes";
        } else {
            // Only as many bytes as the file has: one with no size, such as
            // the kernel's log, is empty and is not read at all.
            why = readInFull(fd, static_cast<size_t>(info.st_size), deadline, limit, &bytes);
        }
        if (fd >= 0) close(fd);
        path = candidate;
        if (why.empty()) {
            outcome = HelpFileSearch::Found;
        } else {
            outcome = HelpFileSearch::Refused;
            note(state, candidate + ": " + why);
            bytes.clear();
        }
        break;
    }
    std::lock_guard lock(state.mutex);
    state.result.outcome = outcome;
    state.result.path = std::move(path);
    state.result.bytes = std::move(bytes);
    state.done = true;
    state.finished.notify_all();
}

}  // namespace

HelpFileSearch findHelpFile(const std::vector<HelpSearchPlace>& places, const std::string& name, size_t maxBytes,
                            std::chrono::milliseconds timeLimit) {
    const Clock::time_point deadline = Clock::now() + timeLimit;
    auto state = std::make_shared<SearchState>();
    auto run = [state, places, name, maxBytes, deadline, timeLimit] {
        search(*state, places, name, maxBytes, deadline, timeLimit);
    };
    try {
        std::thread(run).detach();
    } catch (const std::system_error&) {
        run();  // no thread to be had: the search runs here, without the guard
    }
    std::unique_lock lock(state->mutex);
    if (!state->finished.wait_until(lock, deadline + REPORT_GRACE, [&state] { return state->done; })) {
        HelpFileSearch stalled;
        stalled.outcome = HelpFileSearch::Refused;
        stalled.path = state->current;
        stalled.notes = state->result.notes;
        stalled.notes.push_back(state->current + ": " + notInTime(timeLimit));
        return stalled;
    }
    return std::move(state->result);
}
