// The portrait engine: the seeds of a grid, pels that equal a replay of the
// runs in seed order whatever the number of workers and wherever a stop
// lands, and the background run of a window with its end message.
#include "engine/portrait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "engine/portrait_placement.h"
#include "engine/replay.h"
#include "engine/lanes/step_block.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "platform/testing.h"
#include "plot/bitmap.h"
#include "plot/repaint.h"

namespace {

constexpr LONG WIDTH = 320;
constexpr LONG HEIGHT = 240;
constexpr ULONG WM_SENTINEL = WM_USER + 98;
constexpr LONG PALETTE[] = {CLR_BLUE, CLR_RED, CLR_DARKGREEN, CLR_BROWN, CLR_PINK};

// What the test window's procedure saw of its portrait.
struct WindowLog {
    PortraitControl* control = nullptr;
    int doneMessages = 0;
    int finished = 0;  // messages after which finishPortrait ended a portrait
};
WindowLog windowLog;

MRESULT portraitWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_PORTRAITDONE:
            ++windowLog.doneMessages;
            if (finishPortrait(*windowLog.control)) ++windowLog.finished;
            return MRFROMLONG(0);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Two pictures alike pel for pel; else how many pels differ and where the
// first is (pels are counted from the bottom-left corner, row by row).
::testing::AssertionResult samePels(const std::vector<ULONG>& got, const std::vector<ULONG>& expected) {
    if (got.size() != expected.size())
        return ::testing::AssertionFailure() << got.size() << " pels where " << expected.size() << " were expected";
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i] && differ++ == 0) first = i;
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pels differ, the first is pel number " << first << ": "
                                         << std::hex << got[first] << " where " << expected[first] << " was expected";
}

class PortraitTest : public ::testing::Test {
protected:
    void SetUp() override {
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "PortraitTest", portraitWindowProc, 0, 0);
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame =
            WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "PortraitTest", "Portrait", 0, NULLHANDLE, 0, &client);
        TestResizeClient(client, WIDTH, HEIGHT);
        TestPumpEvents();
        windowLog = WindowLog{};
    }
    void TearDown() override {
        for (BackingBitmap& b : bitmaps) destroyBackingBitmap(b);
        WinDestroyWindow(frame);
        pumpPosted();
        WinDestroyMsgQueue(hmq);
    }

    // A blank bitmap; one of the usual size also lays the frame of the full
    // view out on itself.
    BackingBitmap& blankBitmap(SIZEL size = SIZEL{WIDTH, HEIGHT}) {
        bitmaps.emplace_back();
        recreateBackingBitmap(bitmaps.back(), client, size);
        if (size.cx == WIDTH && size.cy == HEIGHT) layoutSurface(bitmaps.back().hps, size, ViewRanges{}, plotFrame);
        sizes.push_back(size);
        return bitmaps.back();
    }

    std::vector<ULONG> pelsOf(const BackingBitmap& b) {
        size_t n = 0;
        while (&bitmaps[n] != &b) ++n;
        const SIZEL size = sizes[n];
        std::vector<ULONG> pels;
        for (LONG y = 0; y < size.cy; ++y)
            for (LONG x = 0; x < size.cx; ++x) pels.push_back(TestQueryBitmapPel(b.hbm, x, y));
        return pels;
    }

    // The pels of the runs drawn one after another, with the given counts,
    // on a blank bitmap or on the one given: written plainly here, one step
    // and one GpiSetPel after another, so that the engine's workers and lanes
    // are compared with something they have no part in. Each run's end point
    // goes to *ends when given.
    std::vector<ULONG> replayed(const PictureRecord& record, BackingBitmap* onto = nullptr,
                                std::vector<OrbitPoint>* ends = nullptr) {
        BackingBitmap& b = onto ? *onto : blankBitmap();
        const SIZEL pageSize{0, 0};
        GpiSetPS(b.hps, &pageSize, PU_HIMETRIC);
        setPlotClip(b.hps, plotFrame);
        if (ends) ends->clear();
        for (const OrbitRun& run : record.runs) {
            GpiSetColor(b.hps, run.colorIndex);
            OrbitPoint p = run.start;
            for (uint64_t n = 0; n < run.iterates; ++n) {
                const double j = record.plotJ == PlotJ::Wrapped ? wrapAction(p.j) : p.j;
                const PagePoint page = worldToPage(plotFrame, j, p.theta);
                const POINTL point{page.x, page.y};
                GpiSetPel(b.hps, &point);
                p = record.sine == MapSine::System ? stepStandardMapSystemSine(p, record.k)
                                                   : stepStandardMap(p, record.k);
            }
            if (ends) ends->push_back(p);
        }
        resetPlotClip(b.hps);
        return pelsOf(b);
    }
    std::vector<ULONG> replayed(double k, const std::vector<OrbitRun>& runs, BackingBitmap* onto = nullptr) {
        return replayed(PictureRecord{k, ViewRanges{}, runs}, onto);
    }

    // Dispatches the posted messages up to now; true if WM_PORTRAITDONE was one.
    bool pumpPosted() {
        const int before = windowLog.doneMessages;
        WinPostMsg(NULLHANDLE, WM_SENTINEL, MPVOID, MPVOID);
        QMSG qmsg;
        while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0) && qmsg.msg != WM_SENTINEL) WinDispatchMsg(hab, &qmsg);
        return windowLog.doneMessages != before;
    }
    // Dispatches posted messages until WM_PORTRAITDONE has come.
    void waitForDone() {
        QMSG qmsg;
        const int before = windowLog.doneMessages;
        while (windowLog.doneMessages == before && WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    }

    // A job of the palette's colours at K = 0.97 over the full view, whose
    // chaotic orbits cross each other all over the plot.
    PortraitJob chaoticJob(int side, uint64_t iterates) {
        PortraitSettings settings{side, side, iterates, true};
        return PortraitJob{0.97, plotFrame, portraitSeeds(settings, ViewRanges{}, PALETTE)};
    }

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    PlotFrame plotFrame;
    std::deque<BackingBitmap> bitmaps;
    std::vector<SIZEL> sizes;
};

TEST(PortraitSeeds, SitAtTheCellCentresInRowOrderWithTheColoursInTurn) {
    const ViewRanges ranges{1.0, 2.0, 4.0, 3.0};  // J from 1 to 4, theta from 2 to 3
    const LONG colors[] = {CLR_RED, CLR_GREEN};
    const std::vector<OrbitRun> seeds = portraitSeeds(PortraitSettings{3, 2, 777, true}, ranges, colors);
    const OrbitRun expected[] = {
        {{1.5, 2.25}, CLR_RED, 777},   {{2.5, 2.25}, CLR_GREEN, 777}, {{3.5, 2.25}, CLR_RED, 777},
        {{1.5, 2.75}, CLR_GREEN, 777}, {{2.5, 2.75}, CLR_RED, 777},   {{3.5, 2.75}, CLR_GREEN, 777},
    };
    ASSERT_EQ(seeds.size(), std::size(expected));
    for (size_t n = 0; n < seeds.size(); ++n) {
        EXPECT_EQ(seeds[n].start.j, expected[n].start.j) << "seed " << n;
        EXPECT_EQ(seeds[n].start.theta, expected[n].start.theta) << "seed " << n;
        EXPECT_EQ(seeds[n].colorIndex, expected[n].colorIndex) << "seed " << n;
        EXPECT_EQ(seeds[n].iterates, expected[n].iterates) << "seed " << n;
    }
    // One colour for all; the centre of a single cell over the full view.
    const LONG blue[] = {CLR_BLUE};
    const std::vector<OrbitRun> one = portraitSeeds(PortraitSettings{1, 1, 5, false}, ViewRanges{}, blue);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].start.j, TWO_PI / 2);
    EXPECT_EQ(one[0].start.theta, TWO_PI / 2);
    EXPECT_EQ(one[0].colorIndex, CLR_BLUE);
}

// Wrapped, the workers place each iterate where a wrapped replay of the same
// runs does, on both spaces, and the orbits themselves (their end points)
// stay those of the plane. At K = 1.2 the orbits leave [0, 2 pi] in J, so
// the unwrapped picture differs.
TEST_F(PortraitTest, AWrappedPortraitEqualsTheWrappedReplayOfItsRuns) {
    blankBitmap();
    PortraitJob job{1.2, plotFrame, portraitSeeds(PortraitSettings{5, 5, 20'000, true}, ViewRanges{}, PALETTE),
                    MapSine::Exact, PlotJ::Wrapped};
    BackingBitmap& window = blankBitmap();
    BackingBitmap& bitmap = blankBitmap();
    PortraitProgress progress;
    ASSERT_TRUE(drawPortrait(job, window.hps, bitmap.hps, 2, progress));
    BackingBitmap& again = blankBitmap();
    std::vector<OrbitPoint> reached;
    replayPicture(PictureRecord{job.k, ViewRanges{}, job.runs, MapSine::Exact, PlotJ::Wrapped}, plotFrame, again.hps,
                  NULLHANDLE, [](uint64_t, uint64_t) { return true; }, &reached);
    const std::vector<ULONG> wrapped = pelsOf(again);
    EXPECT_TRUE(samePels(pelsOf(window), wrapped));
    EXPECT_TRUE(samePels(pelsOf(bitmap), wrapped));
    EXPECT_FALSE(samePels(replayed(job.k, job.runs), wrapped));
    ASSERT_EQ(progress.reached.size(), job.runs.size());
    bool leftTheSquare = false;
    for (size_t i = 0; i < job.runs.size(); ++i) {
        OrbitPoint p = job.runs[i].start;
        for (uint64_t n = 0; n < job.runs[i].iterates; ++n) p = stepStandardMap(p, job.k);
        EXPECT_EQ(progress.reached[i].j, p.j) << "run " << i;
        EXPECT_EQ(progress.reached[i].theta, p.theta) << "run " << i;
        EXPECT_EQ(reached[i].j, p.j) << "run " << i;
        leftTheSquare = leftTheSquare || p.j < 0.0 || p.j > TWO_PI;
    }
    EXPECT_TRUE(leftTheSquare);
}

// Up to 256 seeds, up to 65,536 and beyond, which the engine tells apart
// (owners of one byte, two and four), placed and stepped in each instruction
// set the processor runs.
TEST_F(PortraitTest, AnyNumberOfWorkersGivesThePelsOfTheRunsInSeedOrder) {
    blankBitmap();  // the frame for the job
    for (const auto& [side, iterates] : {std::pair{8, uint64_t{20'000}}, std::pair{17, uint64_t{5'000}}, std::pair{257, uint64_t{12}}}) {
        const PortraitJob job = chaoticJob(side, iterates);
        const std::vector<ULONG> inOrder = replayed(job.k, job.runs);
        // The orbits do meet: drawn the other way round, the pels differ.
        const std::vector<ULONG> reversed = replayed(job.k, std::vector<OrbitRun>(job.runs.rbegin(), job.runs.rend()));
        ASSERT_FALSE(samePels(reversed, inOrder)) << side;

        for (const LaneTarget& target : laneTargets()) {
            selectLaneTarget(target.bits);
            ASSERT_STREQ(portrait::placementTarget(), target.name);
            for (int workers : {1, 2, 4}) {
                const std::string what = std::to_string(side) + " x " + std::to_string(side) + ", " +
                                         target.name + std::string(", ") + std::to_string(workers) + " workers";
                BackingBitmap& window = blankBitmap();
                BackingBitmap& bitmap = blankBitmap();
                PortraitProgress progress;
                EXPECT_TRUE(drawPortrait(job, window.hps, bitmap.hps, workers, progress)) << what;
                EXPECT_TRUE(samePels(pelsOf(window), inOrder)) << what << ", first space";
                EXPECT_TRUE(samePels(pelsOf(bitmap), inOrder)) << what << ", second space";
                ASSERT_EQ(progress.drawn.size(), job.runs.size());
                for (size_t n = 0; n < job.runs.size(); ++n) EXPECT_EQ(progress.drawn[n], iterates) << "run " << n;
                EXPECT_EQ(progress.iterates.load(), job.runs.size() * iterates);
            }
        }
        selectLaneTarget(0);
    }
}

// Workers that find the section taken when their batches are full step on
// into larger batches, and wait once those are full too: here another thread
// holds the section for milliseconds at a time while they draw. With the
// map's own sine and J as it is the iterates are placed as stepped; the
// others keep their path and place it before each look at the section.
TEST_F(PortraitTest, WorkersKeptOutOfTheSectionGiveTheSamePels) {
    blankBitmap();
    const std::vector<OrbitRun> runs = chaoticJob(8, 40'000).runs;
    for (const auto& [sine, plotJ] : {std::pair{MapSine::Exact, PlotJ::AsIs}, std::pair{MapSine::Exact, PlotJ::Wrapped},
                                      std::pair{MapSine::System, PlotJ::AsIs}}) {
        const PortraitJob job{0.97, plotFrame, runs, sine, plotJ};
        const std::vector<ULONG> inOrder = replayed(PictureRecord{job.k, ViewRanges{}, runs, sine, plotJ});
        for (int workers : {2, 4}) {
            const std::string what = std::string(sine == MapSine::Exact ? "own sine" : "system sine") +
                                     (plotJ == PlotJ::Wrapped ? ", wrapped, " : ", ") + std::to_string(workers) +
                                     " workers";
            BackingBitmap& window = blankBitmap();
            BackingBitmap& bitmap = blankBitmap();
            PortraitProgress progress;
            std::atomic<bool> done{false};
            bool whole = false;
            std::thread drawing([&] {
                whole = drawPortrait(job, window.hps, bitmap.hps, workers, progress);
                done.store(true);
            });
            while (!done.load()) {
                DosEnterCritSec();
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                DosExitCritSec();
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            drawing.join();
            EXPECT_TRUE(whole) << what;
            EXPECT_TRUE(samePels(pelsOf(window), inOrder)) << what << ", first space";
            EXPECT_TRUE(samePels(pelsOf(bitmap), inOrder)) << what << ", second space";
            EXPECT_EQ(progress.iterates.load(), runs.size() * 40'000u) << what;
        }
    }
}

// Runs shorter than a round of a worker's orbits, empty ones among them, and
// fewer runs than the workers could take.
TEST_F(PortraitTest, ShortAndEmptyRunsAreDrawnAsReplayed) {
    blankBitmap();
    PortraitJob job = chaoticJob(3, 1);
    const uint64_t iterates[] = {0, 1, 2, 0, 3, 1, 7, 0, 5};
    for (size_t n = 0; n < job.runs.size(); ++n) job.runs[n].iterates = iterates[n];
    BackingBitmap& window = blankBitmap();
    PortraitProgress progress;
    EXPECT_TRUE(drawPortrait(job, window.hps, NULLHANDLE, 4, progress));
    EXPECT_TRUE(samePels(pelsOf(window), replayed(job.k, job.runs)));
    for (size_t n = 0; n < job.runs.size(); ++n) EXPECT_EQ(progress.drawn[n], iterates[n]) << "run " << n;
    EXPECT_EQ(progress.iterates.load(), 19u);

    PortraitProgress none;
    EXPECT_TRUE(drawPortrait(PortraitJob{job.k, plotFrame, {}}, window.hps, NULLHANDLE, 2, none));
    EXPECT_TRUE(none.drawn.empty());
}

// A second surface of another size places pels elsewhere, and a space that
// draws with another mix has no writer: each still gets a replay's pels.
TEST_F(PortraitTest, SpacesThatPlaceApartOrHaveNoWriterGetTheReplaysPels) {
    blankBitmap();
    const PortraitJob job = chaoticJob(6, 10'000);
    {
        BackingBitmap& window = blankBitmap();
        BackingBitmap& larger = blankBitmap(SIZEL{WIDTH + 80, HEIGHT + 60});
        PortraitProgress progress;
        EXPECT_TRUE(drawPortrait(job, window.hps, larger.hps, 2, progress));
        EXPECT_TRUE(samePels(pelsOf(window), replayed(job.k, job.runs)));
        EXPECT_TRUE(samePels(pelsOf(larger), replayed(job.k, job.runs, &blankBitmap(SIZEL{WIDTH + 80, HEIGHT + 60}))));
    }
    // Exclusive-or shows the pels set an odd number of times, and the
    // inverted colour shows the last run on each pel: so the number and the
    // order of the pels must be the replay's.
    for (LONG mix : {FM_XOR, FM_NOTCOPYSRC}) {
        BackingBitmap& window = blankBitmap();
        BackingBitmap& bitmap = blankBitmap();
        BackingBitmap& expected = blankBitmap();
        for (BackingBitmap* b : {&window, &bitmap, &expected}) GpiSetMix(b->hps, mix);
        PortraitProgress progress;
        EXPECT_TRUE(drawPortrait(job, window.hps, bitmap.hps, 2, progress));
        const std::vector<ULONG> pels = replayed(job.k, job.runs, &expected);
        EXPECT_TRUE(samePels(pelsOf(window), pels)) << "mix " << mix;
        EXPECT_TRUE(samePels(pelsOf(bitmap), pels)) << "mix " << mix;
        EXPECT_EQ(progress.iterates.load(), job.runs.size() * 10'000u);
    }
}

TEST_F(PortraitTest, AStopMidWayLeavesThePelsOfTheDrawnCounts) {
    blankBitmap();
    const PortraitJob job = chaoticJob(6, 100'000'000);
    for (int workers : {1, 3}) {
        BackingBitmap& window = blankBitmap();
        BackingBitmap& bitmap = blankBitmap();
        PortraitProgress progress;
        bool whole = true;
        std::thread drawing([&] { whole = drawPortrait(job, window.hps, bitmap.hps, workers, progress); });
        while (progress.iterates.load() < 200'000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        progress.stop.store(true);
        drawing.join();
        EXPECT_FALSE(whole);
        // Every worker has ended: nothing changes any more.
        const std::vector<ULONG> atReturn = pelsOf(window);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(samePels(pelsOf(window), atReturn)) << workers << " workers";

        std::vector<OrbitRun> runs = job.runs;
        uint64_t sum = 0;
        for (size_t n = 0; n < runs.size(); ++n) {
            EXPECT_LT(progress.drawn[n], job.runs[n].iterates) << "run " << n;
            runs[n].iterates = progress.drawn[n];
            sum += progress.drawn[n];
        }
        EXPECT_EQ(progress.iterates.load(), sum);
        const std::vector<ULONG> expected = replayed(job.k, runs);
        EXPECT_TRUE(samePels(pelsOf(window), expected)) << workers << " workers, first space";
        EXPECT_TRUE(samePels(pelsOf(bitmap), expected)) << workers << " workers, second space";
    }
}

// A record's runs of many lengths (none, shorter than a block's round, and
// long), drawn by the workers in parallel on every target, with 1, 2 and 4
// workers: the pels of drawing them in turn and each run's end point, with
// the map's own sine, with Wrap J, and with the system sine of version 1.
TEST_F(PortraitTest, AReplayEqualsTheRunsDrawnInTurnOnEveryTargetAndWorkerCount) {
    blankBitmap();
    std::vector<OrbitRun> runs = chaoticJob(7, 0).runs;
    for (size_t n = 0; n < runs.size(); ++n) runs[n].iterates = (n * 7919) % 9000 + (n % 5 == 0 ? 0 : n % 3);
    runs[3].iterates = 0;
    runs[4].iterates = 1;
    struct Case {
        MapSine sine;
        PlotJ plot;
        double k;
    };
    for (const Case& c : {Case{MapSine::Exact, PlotJ::AsIs, 0.97}, Case{MapSine::Exact, PlotJ::Wrapped, 1.2},
                          Case{MapSine::System, PlotJ::AsIs, 0.97}}) {
        const PictureRecord record{c.k, ViewRanges{}, runs, c.sine, c.plot};
        std::vector<OrbitPoint> ends;
        const std::vector<ULONG> expected = replayed(record, nullptr, &ends);
        for (const LaneTarget& target : laneTargets()) {
            selectLaneTarget(target.bits);
            for (int workers : {1, 2, 4}) {
                const std::string what = std::string(target.name) + ", " + std::to_string(workers) + " workers, K " +
                                         std::to_string(c.k) + (c.plot == PlotJ::Wrapped ? ", wrapped" : "") +
                                         (c.sine == MapSine::System ? ", system sine" : "");
                BackingBitmap& window = blankBitmap();
                BackingBitmap& bitmap = blankBitmap();
                std::vector<OrbitPoint> reached;
                EXPECT_TRUE(replayPicture(record, plotFrame, window.hps, bitmap.hps,
                                          [](uint64_t, uint64_t) { return true; }, &reached, workers))
                    << what;
                EXPECT_TRUE(samePels(pelsOf(window), expected)) << what << ", first space";
                EXPECT_TRUE(samePels(pelsOf(bitmap), expected)) << what << ", second space";
                ASSERT_EQ(reached.size(), ends.size()) << what;
                for (size_t n = 0; n < ends.size(); ++n) {
                    EXPECT_EQ(reached[n].j, ends[n].j) << what << ", run " << n;
                    EXPECT_EQ(reached[n].theta, ends[n].theta) << what << ", run " << n;
                }
            }
        }
        selectLaneTarget(0);
    }
}

// Marks and manifolds sit among the runs where they were drawn: a parallel
// replay draws the runs between two of them at once and each line in its
// place, so the pels are those of drawing everything in turn.
TEST_F(PortraitTest, AReplayKeepsPeriodicLinesInTheirPlaceAmongTheRuns) {
    blankBitmap();
    std::vector<OrbitRun> runs = chaoticJob(4, 20000).runs;
    for (size_t n = 0; n < runs.size(); ++n) runs[n].colorIndex = static_cast<LONG>(1 + n % 7);
    PictureRecord record{1.5, ViewRanges{}, runs};
    record.periodic = {
        {PeriodicDrawing::Kind::Marks, 0, 1, 3, 0, 0, 0},
        {PeriodicDrawing::Kind::Manifolds, 0, 1, 4, 5, 3, 5},
        {PeriodicDrawing::Kind::Marks, 1, 2, 6, 0, 0, 9},
        {PeriodicDrawing::Kind::Marks, 1, 1, 2, 0, 0, runs.size()},
    };
    BackingBitmap& inTurn = blankBitmap();
    ASSERT_TRUE(replayPictureInTurn(record, plotFrame, inTurn.hps, NULLHANDLE, [](uint64_t, uint64_t) { return true; }));
    const std::vector<ULONG> expected = pelsOf(inTurn);
    for (int workers : {1, 2}) {
        BackingBitmap& window = blankBitmap();
        EXPECT_TRUE(replayPicture(record, plotFrame, window.hps, NULLHANDLE, [](uint64_t, uint64_t) { return true; },
                                  nullptr, workers));
        EXPECT_TRUE(samePels(pelsOf(window), expected)) << workers << " workers";
    }
}

// The progress function is asked every REPLAY_PROGRESS_STEP iterates with
// counts that grow, while no worker draws, and it may wait for a thread that
// needs the critical section (as the GUI thread's events may); when it says
// false the replay returns false and no pel changes after that, since it may
// have let the spaces go.
TEST_F(PortraitTest, AReplayReportsItsProgressAndACancelEndsItsWorkers) {
    blankBitmap();
    const PictureRecord record{0.97, ViewRanges{}, chaoticJob(4, 2 * REPLAY_PROGRESS_STEP).runs};
    const uint64_t total = pictureIterates(record);
    for (int workers : {1, 2, 4}) {
        BackingBitmap& window = blankBitmap();
        std::vector<uint64_t> asked;
        const bool done = replayPicture(
            record, plotFrame, window.hps, NULLHANDLE,
            [&](uint64_t n, uint64_t all) {
                EXPECT_EQ(all, total);
                asked.push_back(n);
                const std::vector<ULONG> before = pelsOf(window);
                std::thread other([] {
                    DosEnterCritSec();
                    DosExitCritSec();
                });
                other.join();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                EXPECT_TRUE(samePels(pelsOf(window), before)) << "the workers drew during progress";
                return asked.size() < 3;
            },
            nullptr, workers);
        EXPECT_FALSE(done) << workers << " workers";
        ASSERT_EQ(asked.size(), 3u) << workers << " workers";
        for (size_t i = 0; i < asked.size(); ++i) {
            EXPECT_GE(asked[i], (i + 1) * REPLAY_PROGRESS_STEP) << workers << " workers";
            EXPECT_LT(asked[i], total) << workers << " workers";
            if (i > 0) {
                EXPECT_GT(asked[i] / REPLAY_PROGRESS_STEP, asked[i - 1] / REPLAY_PROGRESS_STEP);
            }
        }
        const std::vector<ULONG> atReturn = pelsOf(window);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(samePels(pelsOf(window), atReturn)) << workers << " workers";
    }
}

TEST_F(PortraitTest, TheBackgroundRunStopsOnRequestAndPostsItsEndOtherwise) {
    BackingBitmap& backing = blankBitmap();
    PortraitControl control;
    control.clientWindow = client;
    control.backingBitmap = &backing;
    windowLog.control = &control;

    // Stopped while it draws: every thread has ended, the counts stay, no end
    // message comes, and the bitmap's space has its clip back.
    startPortrait(control, chaoticJob(4, 100'000'000));
    ASSERT_TRUE(control.running);
    while (control.progress.iterates.load() < 100'000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stopPortrait(control);
    EXPECT_FALSE(control.running);
    const uint64_t drawn = control.progress.iterates.load();
    uint64_t sum = 0;
    for (uint64_t d : control.progress.drawn) sum += d;
    EXPECT_EQ(sum, drawn);
    EXPECT_FALSE(pumpPosted());
    GpiSetColor(backing.hps, CLR_RED);
    const POINTL corner{0, 0};
    GpiSetPel(backing.hps, &corner);
    EXPECT_EQ(TestQueryBitmapPel(backing.hbm, 0, 0), 0xff0000u) << "the bitmap's space keeps the plot clip";
    EXPECT_EQ(control.progress.iterates.load(), drawn);

    // Left to itself, it posts its end, and finishPortrait marks it idle.
    startPortrait(control, chaoticJob(4, 1000));
    waitForDone();
    EXPECT_EQ(windowLog.finished, 1);
    EXPECT_FALSE(control.running);
    EXPECT_EQ(control.progress.iterates.load(), 16'000u);

    // The end message of a portrait that another start replaced leaves the
    // new one running.
    startPortrait(control, chaoticJob(4, 1000));
    while (!control.ended.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    startPortrait(control, chaoticJob(4, 100'000'000));
    EXPECT_TRUE(pumpPosted());
    EXPECT_EQ(windowLog.finished, 1);
    EXPECT_TRUE(control.running);
    stopPortrait(control);
    EXPECT_FALSE(control.running);
    EXPECT_FALSE(pumpPosted());
}

}  // namespace
