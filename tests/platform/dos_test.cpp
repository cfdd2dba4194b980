// Base services under real threads: event semaphores in the tracer's start/stop
// handshake, the critical section, thread start and join, and beeps.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/doscalls.h"
#include "platform/testing.h"

namespace {

using namespace std::chrono_literals;

// A deadlock would hang the suite; this turns it into a failure.
class Watchdog {
public:
    Watchdog(const char* what, std::chrono::seconds limit)
        : thread_([this, what, limit] {
              std::unique_lock lock(mutex_);
              if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "%s: no progress after %lld s, giving up\n", what,
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

// Long enough for any loaded machine; a lost wake-up ends as ERROR_TIMEOUT.
constexpr ULONG GUARD_MS = 10000;

HEV createSem(BOOL posted = FALSE) {
    HEV hev = NULLHANDLE;
    EXPECT_EQ(DosCreateEventSem(nullptr, &hev, 0, posted), NO_ERROR);
    return hev;
}

ULONG countOf(HEV hev) {
    ULONG count = 12345;
    EXPECT_EQ(DosQueryEventSem(hev, &count), NO_ERROR);
    return count;
}

// ---- Event semaphores ----

TEST(EventSem, PostRaisesTheCountAndResetReportsIt) {
    HEV hev = createSem();
    EXPECT_EQ(countOf(hev), 0u);
    EXPECT_EQ(DosPostEventSem(hev), NO_ERROR);
    EXPECT_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);
    EXPECT_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);
    EXPECT_EQ(countOf(hev), 3u);

    // A wait does not consume posts.
    EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(hev, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(countOf(hev), 3u);

    ULONG previous = 0;
    EXPECT_EQ(DosResetEventSem(hev, &previous), NO_ERROR);
    EXPECT_EQ(previous, 3u);
    EXPECT_EQ(DosResetEventSem(hev, &previous), ERROR_ALREADY_RESET);
    EXPECT_EQ(previous, 0u);
    EXPECT_EQ(countOf(hev), 0u);
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

TEST(EventSem, CreatesPostedOrResetAndRefusesNames) {
    HEV posted = createSem(TRUE);
    EXPECT_EQ(countOf(posted), 1u);
    EXPECT_EQ(DosPostEventSem(posted), ERROR_ALREADY_POSTED);
    HEV shared = NULLHANDLE;
    EXPECT_EQ(DosCreateEventSem(nullptr, &shared, DC_SEM_SHARED, FALSE), NO_ERROR);
    EXPECT_EQ(countOf(shared), 0u);

    HEV untouched = NULLHANDLE;
    EXPECT_NE(DosCreateEventSem("\\SEM32\\START", &untouched, 0, FALSE), NO_ERROR);
    EXPECT_NE(DosCreateEventSem("", &untouched, 0, FALSE), NO_ERROR);
    EXPECT_NE(DosCreateEventSem(nullptr, &untouched, 0x80, FALSE), NO_ERROR);
    EXPECT_EQ(untouched, NULLHANDLE);
    EXPECT_NE(DosCreateEventSem(nullptr, nullptr, 0, FALSE), NO_ERROR);

    EXPECT_EQ(DosCloseEventSem(posted), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(shared), NO_ERROR);
}

TEST(EventSem, NullAndClosedHandlesAreInvalid) {
    HEV closed = createSem(TRUE);
    ASSERT_EQ(DosCloseEventSem(closed), NO_ERROR);
    for (HEV hev : {HEV{NULLHANDLE}, closed}) {
        ULONG count = 7;
        EXPECT_EQ(DosPostEventSem(hev), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosResetEventSem(hev, &count), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosQueryEventSem(hev, &count), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosWaitEventSem(hev, SEM_INDEFINITE_WAIT), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosCloseEventSem(hev), ERROR_INVALID_HANDLE);
        EXPECT_EQ(count, 7u);
    }
}

TEST(EventSem, WaitOnAResetSemaphoreTimesOut) {
    HEV hev = createSem();
    EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DosWaitEventSem(hev, 50), ERROR_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

TEST(EventSem, OnePostReleasesEveryWaiter) {
    Watchdog watchdog("waiters", 60s);
    HEV hev = createSem();
    std::vector<APIRET> results(4, 1);
    std::vector<std::thread> waiters;
    for (APIRET& result : results)
        waiters.emplace_back([&result, hev] { result = DosWaitEventSem(hev, SEM_INDEFINITE_WAIT); });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(DosPostEventSem(hev), NO_ERROR);
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(results, std::vector<APIRET>(4, NO_ERROR));
    EXPECT_EQ(countOf(hev), 1u);
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

// ---- The start/stop handshake of the tracer ----

// The two sides of the handshake as the tracer and the main thread run it:
// the tracer waits for a start, acknowledges, polls for the stop without
// waiting, acknowledges again; the main thread posts and waits for each
// acknowledgement, then resets it inside the critical section.
struct Handshake {
    HEV start = NULLHANDLE;
    HEV ack = NULLHANDLE;
    bool quit = false;    // ordered by the semaphores, as in the tracer
    long runs = 0;        // written by the tracer, read after each stop
    ULONG badResets = 0;  // resets of start that did not find exactly one post
    APIRET tracerWait = NO_ERROR;
};

void tracerSide(void* arg) {
    auto& h = *static_cast<Handshake*>(arg);
    for (;;) {
        h.tracerWait = DosWaitEventSem(h.start, GUARD_MS);
        if (h.tracerWait != NO_ERROR) return;
        ULONG posts = 0;
        DosEnterCritSec();
        DosResetEventSem(h.start, &posts);
        if (posts != 1) ++h.badResets;
        DosPostEventSem(h.ack);
        DosExitCritSec();
        if (h.quit) {
            DosPostEventSem(h.ack);
            return;
        }
        // The run: its stop test is a query that never waits. The yield only
        // lets the main thread post on a machine with a single core.
        ULONG stop = 0;
        while (DosQueryEventSem(h.start, &stop) == NO_ERROR && stop == 0) std::this_thread::yield();
        // Now and then a slow stop, so that the main thread's wait has to
        // sleep and be woken rather than catch the post while it spins.
        if (h.runs % 1000 == 999) std::this_thread::sleep_for(200us);
        DosEnterCritSec();
        DosResetEventSem(h.start, &posts);
        if (posts != 1) ++h.badResets;
        ++h.runs;
        DosPostEventSem(h.ack);
        DosExitCritSec();
    }
}

TEST(Handshake, HundredThousandStartsAndStopsLoseNoWakeUp) {
    constexpr long ROUNDS = 100000;
    Handshake h;
    h.start = createSem();
    h.ack = createSem();
    TID tracer = 0;
    ASSERT_EQ(DosCreateThread(&tracer, tracerSide, &h, CREATE_READY, 65536), NO_ERROR);

    // One request: post (the tracer has always reset start before it
    // acknowledged, so the post finds it reset), wait, reset the ack.
    auto request = [&h] {
        if (DosPostEventSem(h.start) != NO_ERROR) return false;
        if (DosWaitEventSem(h.ack, GUARD_MS) != NO_ERROR) return false;
        ULONG acks = 0;
        DosEnterCritSec();
        DosResetEventSem(h.ack, &acks);
        DosExitCritSec();
        return acks == 1;
    };
    long round = 0;
    for (; round < ROUNDS; ++round) {
        // Likewise, a late start makes the tracer's wait sleep.
        if (round % 1000 == 500) std::this_thread::sleep_for(200us);
        if (!request()) break;  // start
        if (!request()) break;  // stop
        if (h.runs != round + 1) break;
    }
    EXPECT_EQ(round, ROUNDS);

    h.quit = true;
    EXPECT_EQ(DosPostEventSem(h.start), NO_ERROR);
    EXPECT_EQ(DosWaitThread(&tracer, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(h.tracerWait, NO_ERROR);
    EXPECT_EQ(h.badResets, 0u);
    EXPECT_EQ(h.runs, ROUNDS);
    EXPECT_EQ(countOf(h.ack), 2u);  // the quit wake-up is answered twice
    EXPECT_EQ(DosCloseEventSem(h.start), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(h.ack), NO_ERROR);
}

// ---- The critical section ----

TEST(CritSec, ThreeThreadsCountExactlyEvenWhenOneHoldsItLong) {
    constexpr int PER_THREAD = 300000;
    Watchdog watchdog("critical section", 120s);
    long counter = 0;  // deliberately not atomic
    // The third thread never queues: it enters only when it finds the section free.
    auto work = [&counter](bool holdsLong, bool tries) {
        for (int i = 1; i <= PER_THREAD; ++i) {
            if (tries)
                while (!DosTryEnterCritSec()) std::this_thread::yield();
            else
                DosEnterCritSec();
            ++counter;
            if (i % 1000 == 0) {
                // Nested entries keep it, and a long hold sends the other
                // thread to sleep, so its wake-up is exercised too.
                DosEnterCritSec();
                ++counter;
                DosExitCritSec();
                --counter;
                if (holdsLong && i % 50000 == 0) std::this_thread::sleep_for(2ms);
            }
            DosExitCritSec();
        }
    };
    std::thread a(work, true, false), b(work, false, false), c(work, false, true);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 3L * PER_THREAD);
}

TEST(CritSec, TryingToEnterFailsWhileAnotherThreadHoldsIt) {
    std::atomic<BOOL> whileHeld{TRUE}, afterwards{FALSE}, nested{FALSE};
    std::atomic<APIRET> extraExit{NO_ERROR};
    DosEnterCritSec();
    std::thread([&] { whileHeld = DosTryEnterCritSec(); }).join();
    DosExitCritSec();
    std::thread([&] {
        afterwards = DosTryEnterCritSec();
        nested = DosTryEnterCritSec();
        DosExitCritSec();
        DosExitCritSec();
        extraExit = DosExitCritSec();
    }).join();
    EXPECT_FALSE(whileHeld);
    EXPECT_TRUE(afterwards);
    EXPECT_TRUE(nested);
    EXPECT_EQ(extraExit, ERROR_INVALID_PARAMETER);
}

TEST(CritSec, NestedEntriesKeepOthersOutUntilTheLastExit) {
    Watchdog watchdog("critical section", 60s);
    std::atomic<bool> otherInside{false};
    ASSERT_EQ(DosEnterCritSec(), NO_ERROR);
    ASSERT_EQ(DosEnterCritSec(), NO_ERROR);
    std::thread other([&] {
        DosEnterCritSec();
        otherInside = true;
        DosExitCritSec();
    });
    EXPECT_EQ(DosExitCritSec(), NO_ERROR);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(otherInside);
    EXPECT_EQ(DosExitCritSec(), NO_ERROR);
    other.join();
    EXPECT_TRUE(otherInside);

    // Leaving a section the thread is not in is an error and changes nothing.
    EXPECT_NE(DosExitCritSec(), NO_ERROR);
    EXPECT_EQ(DosEnterCritSec(), NO_ERROR);
    EXPECT_EQ(DosExitCritSec(), NO_ERROR);
}

TEST(CritSec, AThreadThatReentersAtOnceDoesNotStarveAWaiter) {
    Watchdog watchdog("critical section", 120s);
    // The looper gives up after this many rounds, so that an unfair section
    // ends the test with a large count instead of never.
    constexpr long LOOPER_CAP = 2000000;
    constexpr int TRIALS = 20;
    long rounds = 0;  // inside the section only
    volatile int busy = 0;
    std::atomic<long> roundsSeen{0};
    std::atomic<bool> done{false};
    std::thread looper([&] {
        while (!done.load(std::memory_order_relaxed) && rounds < LOOPER_CAP) {
            DosEnterCritSec();
            // A round of about a microsecond inside, as a batch of iterates
            // takes, so that few rounds pass while the waiter asks to enter.
            for (int i = 0; i < 500; ++i) busy = i;
            roundsSeen.store(++rounds, std::memory_order_relaxed);
            DosExitCritSec();
        }
    });
    while (roundsSeen.load() == 0) std::this_thread::yield();

    std::vector<long> waited;
    for (int trial = 0; trial < TRIALS; ++trial) {
        const long before = roundsSeen.load();
        DosEnterCritSec();
        waited.push_back(rounds - before);
        DosExitCritSec();
        std::this_thread::sleep_for(1ms);
    }
    done = true;
    looper.join();

    // In turn, the waiter gets in after the round in progress and perhaps one
    // the looper had already asked for; an unfair section lets the looper go
    // on for tens or thousands of rounds. A preemption between reading the
    // count and asking to enter inflates single trials, hence the median.
    std::vector<long> sorted = waited;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_LE(sorted[TRIALS / 2], 3) << "rounds the waiter waited: " << ::testing::PrintToString(waited);
}

// ---- Threads ----

struct StackProbe {
    size_t reported = 0;
    size_t use = 0;  // bytes of stack to touch
    bool used = false;
};

// Touches the stack 4 KB at a time, down to the given depth.
[[gnu::noinline]] size_t touchStack(size_t bytes) {
    volatile char frame[4096];
    for (size_t i = 0; i < sizeof frame; i += 256) frame[i] = static_cast<char>(i);
    return bytes <= sizeof frame ? frame[256] : touchStack(bytes - sizeof frame) + frame[512];
}

void probeStack(void* arg) {
    auto& probe = *static_cast<StackProbe*>(arg);
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &probe.reported);
        pthread_attr_destroy(&attr);
    }
    if (probe.use) touchStack(probe.use);
    probe.used = true;
}

TEST(Threads, StartWithTheRequestedStackSize) {
    struct Case {
        ULONG requested;
        size_t use;
    };
    // 48 MB is far beyond the usual default of 8 MB; tiny sizes are raised to
    // the system's smallest.
    for (const Case c : {Case{1, 0}, Case{65536, 32768}, Case{1000001, 750000},
                         Case{48u << 20, 40u << 20}}) {
        SCOPED_TRACE(c.requested);
        StackProbe probe{0, c.use, false};
        TID tid = 0;
        ASSERT_EQ(DosCreateThread(&tid, probeStack, &probe, CREATE_READY, c.requested), NO_ERROR);
        EXPECT_NE(tid, 0u);
        ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
        EXPECT_TRUE(probe.used);
        EXPECT_GE(probe.reported, c.requested);
        EXPECT_LT(probe.reported, c.requested + (256u << 10));
    }
}

TEST(Threads, WaitThreadJoinsOnce) {
    struct Work {
        bool done = false;  // plain: the join orders it
    } first, second;
    auto run = [](void* arg) {
        std::this_thread::sleep_for(20ms);
        static_cast<Work*>(arg)->done = true;
    };
    TID a = 0, b = 0;
    ASSERT_EQ(DosCreateThread(&a, run, &first, CREATE_READY, 65536), NO_ERROR);
    ASSERT_EQ(DosCreateThread(&b, run, &second, CREATE_READY, 65536), NO_ERROR);
    EXPECT_NE(a, b);
    EXPECT_EQ(DosWaitThread(&b, DCWW_WAIT), NO_ERROR);
    EXPECT_TRUE(second.done);
    EXPECT_EQ(DosWaitThread(&a, DCWW_WAIT), NO_ERROR);
    EXPECT_TRUE(first.done);
    EXPECT_EQ(DosWaitThread(&a, DCWW_WAIT), ERROR_INVALID_THREADID);
}

TEST(Threads, BadArgumentsFailWithoutStartingAThread) {
    auto never = [](void*) { ADD_FAILURE() << "a thread ran"; };
    TID tid = 0;
    EXPECT_NE(DosCreateThread(&tid, nullptr, nullptr, CREATE_READY, 65536), NO_ERROR);
    EXPECT_NE(DosCreateThread(nullptr, never, nullptr, CREATE_READY, 65536), NO_ERROR);
    EXPECT_NE(DosCreateThread(&tid, never, nullptr, CREATE_SUSPENDED, 65536), NO_ERROR);
    EXPECT_EQ(tid, 0u);
    TID unknown = 999999;
    EXPECT_NE(DosWaitThread(&unknown, DCWW_WAIT), NO_ERROR);
    EXPECT_NE(DosWaitThread(nullptr, DCWW_WAIT), NO_ERROR);
}

// ---- Beeps ----

// Without a sound server the tone falls back to the bell. Qt Multimedia's
// reports that it reached no server, at the first tone and at each of its
// retries, stay off stderr; every other message still gets there.
TEST(Beep, WithoutASoundServerNothingTellsOfItOnStderr) {
    setenv("PULSE_SERVER", "unix:/nonexistent/dezorir-test", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DosBeep(1045, 100), NO_ERROR);
    TestPumpEvents();
    TestQtWarning("PulseAudioService: pa_context_connect() failed");
    TestQtWarning("\"PulseAudioService: Connection failure: Connection refused\"");
    TestQtWarning("a warning of someone else");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("PulseAudioService"), std::string::npos) << printed;
    EXPECT_NE(printed.find("a warning of someone else"), std::string::npos) << printed;
}

TEST(Beep, ReturnsBeforeTheToneEndsAndIsRecorded) {
    TestClearBeeps();
    // Ten seconds of tone: the call and the test end long before that.
    EXPECT_EQ(DosBeep(440, 10000), NO_ERROR);
    EXPECT_EQ(DosBeep(880, 0), NO_ERROR);
    EXPECT_EQ(DosBeep(37, 5), NO_ERROR);
    EXPECT_EQ(DosBeep(32767, 5), NO_ERROR);
    TestPumpEvents();
    const std::vector<TestBeep> beeps = TestBeeps();
    ASSERT_EQ(beeps.size(), 4u);
    EXPECT_EQ(beeps[0].frequencyHz, 440u);
    EXPECT_EQ(beeps[0].durationMs, 10000u);
    EXPECT_EQ(beeps[1].frequencyHz, 880u);
    EXPECT_EQ(beeps[1].durationMs, 0u);
    TestClearBeeps();
    EXPECT_TRUE(TestBeeps().empty());
}

TEST(Beep, FrequenciesOutsideTheAudibleRangeAreRefused) {
    TestClearBeeps();
    for (ULONG frequency : {0u, 36u, 32768u, 0xFFFFFFFFu})
        EXPECT_EQ(DosBeep(frequency, 100), ERROR_INVALID_FREQUENCY) << frequency;
    EXPECT_TRUE(TestBeeps().empty());
}

TEST(Beep, BeepsFromManyThreadsAreAllRecordedInOrder) {
    constexpr int THREADS = 4;
    constexpr ULONG PER_THREAD = 25;
    TestClearBeeps();
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([t] {
            for (ULONG i = 0; i < PER_THREAD; ++i) DosBeep(1000 * (t + 1) + i, 1 + i % 3);
        });
    for (std::thread& thread : threads) thread.join();
    // The queued tones now play back to back, each cutting the one before.
    TestPumpEvents();

    const std::vector<TestBeep> beeps = TestBeeps();
    ASSERT_EQ(beeps.size(), THREADS * PER_THREAD);
    std::vector<ULONG> next(THREADS, 0);
    for (const TestBeep& beep : beeps) {
        const int t = static_cast<int>(beep.frequencyHz / 1000) - 1;
        ASSERT_TRUE(t >= 0 && t < THREADS) << beep.frequencyHz;
        EXPECT_EQ(beep.frequencyHz, 1000 * (t + 1) + next[t]);
        EXPECT_EQ(beep.durationMs, 1 + next[t] % 3);
        ++next[t];
    }
    TestClearBeeps();
}

}  // namespace
