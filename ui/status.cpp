// The status line: where the pointer is in the plane, K and the colour, and
// how far the run has come. The run's count comes from the tracer's lock-free
// counter, read by the window timer, so the tracer does no work for it.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "dialogs/color.h"
#include "dialogs/ranges.h"
#include "platform/pmgpi.h"
#include "platform/pmstatus.h"
#include "ui/viewer.h"

namespace {

HWND frameOfClient(HWND client) { return WinQueryWindow(client, QW_PARENT); }

// The page units between a device pel and its neighbours up and right.
POINTL pagePerPel(HPS ps, POINTL device) {
    POINTL corners[2] = {device, POINTL{device.x + 1, device.y + 1}};
    GpiConvert(ps, CVTC_DEVICE, CVTC_PAGE, 2, corners);
    return POINTL{corners[1].x - corners[0].x, corners[1].y - corners[0].y};
}

// The decimals of J and theta that tell neighbouring pels apart now.
void readoutDecimals(HWND client, int* jDecimals, int* thetaDecimals) {
    HPS ps = clientPageSpace(client);
    const POINTL step = pagePerPel(ps, POINTL{0, 0});
    WinReleasePS(ps);
    *jDecimals = decimalsToTell(step.x / viewer.plotFrame.jScale);
    *thetaDecimals = decimalsToTell(step.y / viewer.plotFrame.thetaScale);
}

}  // namespace

int decimalsToTell(double worldStep) {
    // A step of a unit in the last decimal or more rounds two points a step
    // apart to different texts. A step that is no number leaves the floor.
    if (!(worldStep > 0.0) || !std::isfinite(worldStep)) return 3;
    const int needed = static_cast<int>(std::ceil(-std::log10(worldStep) - 1e-9));
    return needed < 3 ? 3 : (needed > 17 ? 17 : needed);
}

std::string pointerText(const PlotFrame& frame, POINTL page, POINTL pagePerPel) {
    const OrbitPoint p = pageToWorld(frame, page.x, page.y);
    if (!insideRanges(p, ViewRanges{frame.jMin, frame.thetaMin, frame.jMax, frame.thetaMax})) return {};
    char text[96];
    std::snprintf(text, sizeof text, "J %.*f  \xce\xb8 %.*f", decimalsToTell(pagePerPel.x / frame.jScale), p.j,
                  decimalsToTell(pagePerPel.y / frame.thetaScale), p.theta);
    return text;
}

std::string settingsText(double k, LONG colorIndex) {
    char number[RANGE_TEXT_CAPACITY];
    formatExactValue(k, 2, number, sizeof number);
    const char* name = "";
    for (int i = 0; i < COLOR_COUNT; ++i)
        if (ColorIndexTable[i] == colorIndex) name = ColorNames[i];
    return std::string("K ") + number + "  " + name;
}

std::string groupedDigits(uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string runningText(OrbitPoint start, int jDecimals, int thetaDecimals, uint64_t iterates,
                        double iteratesPerSecond) {
    char text[160];
    std::snprintf(text, sizeof text, "Orbit from (%.*f, %.*f): %s iterates, %.1f M/s", jDecimals, start.j,
                  thetaDecimals, start.theta, groupedDigits(iterates).c_str(), iteratesPerSecond / 1e6);
    return text;
}

std::string portraitText(int columns, int rows, uint64_t iterates, uint64_t total, double iteratesPerSecond) {
    char text[160];
    const uint64_t percent = total > 0 ? iterates * 100 / total : 0;
    std::snprintf(text, sizeof text, "Portrait %d x %d: %s of %s iterates (%llu %%), %.1f M/s", columns, rows,
                  groupedDigits(iterates).c_str(), groupedDigits(total).c_str(),
                  static_cast<unsigned long long>(percent), iteratesPerSecond / 1e6);
    return text;
}

std::string pictureText(uint64_t iterates) { return "Picture: " + groupedDigits(iterates) + " iterates"; }

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void createStatusLine(HWND client) {
    // Without a status line the viewer works as before; its texts go nowhere.
    WinCreateStatusLine(frameOfClient(client), STATUS_PART_COUNT);
}

void showPointer(HWND client, POINTL device) {
    HPS ps = clientPageSpace(client);
    POINTL page = device;
    GpiConvert(ps, CVTC_DEVICE, CVTC_PAGE, 1, &page);
    const POINTL step = pagePerPel(ps, device);
    WinReleasePS(ps);
    WinSetStatusText(frameOfClient(client), STATUS_POINTER, pointerText(viewer.plotFrame, page, step).c_str());
}

void refreshStatus(HWND client) {
    const HWND frame = frameOfClient(client);
    const TracerControl& tracer = viewer.tracer;
    WinSetStatusText(frame, STATUS_SETTINGS, settingsText(tracer.k.load(), tracer.colorIndex.load()).c_str());
    // The run's last record holds what its earlier stretches drew (a focus
    // change interrupts a run); the counter holds the current stretch.
    const uint64_t stretch = tracer.iterates.load(std::memory_order_relaxed);
    if (viewer.portrait.running) {
        const PortraitSettings& grid = viewer.portraitSettings;
        const uint64_t drawn = viewer.portrait.progress.iterates.load(std::memory_order_relaxed);
        const double seconds = steadySeconds() - viewer.portraitStartSeconds;
        WinSetStatusText(frame, STATUS_RUN,
                         portraitText(grid.columns, grid.rows, drawn,
                                      grid.iterates * static_cast<uint64_t>(grid.columns * grid.rows),
                                      seconds > 0.0 ? drawn / seconds : 0.0)
                             .c_str());
    } else if (tracer.running && !viewer.picture.runs.empty()) {
        const OrbitRun& run = viewer.picture.runs.back();
        const double seconds = steadySeconds() - viewer.runStartSeconds;
        int jDecimals, thetaDecimals;
        readoutDecimals(client, &jDecimals, &thetaDecimals);
        WinSetStatusText(frame, STATUS_RUN,
                         runningText(run.start, jDecimals, thetaDecimals, run.iterates + stretch,
                                     seconds > 0.0 ? stretch / seconds : 0.0)
                             .c_str());
    } else {
        WinSetStatusText(frame, STATUS_RUN, pictureText(pictureIterates(viewer.picture)).c_str());
    }
}
