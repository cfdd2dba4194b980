// The status line: where the pointer is in the plane, K and the colour, and
// how far the run has come. The run's count comes from the tracer's lock-free
// counter, read by the window timer, so the tracer does no work for it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/color.h"
#include "dialogs/ranges.h"
#include "engine/orbit_numbers.h"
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

namespace {

std::string fixed(double v, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// A value without the leading digits that every value from min to max
// shares (at these decimals), as "...5871": deep in a zoom the axes' labels
// show those, and the digits that change from pel to pel fit a short line.
std::string tail(double v, double min, double max, int decimals) {
    const std::string text = fixed(v, decimals), low = fixed(min, decimals), high = fixed(max, decimals);
    size_t shared = 0;
    while (shared + 1 < text.size() && shared < low.size() && shared < high.size() && low[shared] == high[shared] &&
           text[shared] == low[shared])
        ++shared;
    return shared == 0 ? text : "\xe2\x80\xa6" + text.substr(shared);
}

}  // namespace

std::vector<std::string> pointerForms(const ViewRanges& view, OrbitPoint p, int jDecimals, int thetaDecimals) {
    const std::string j = fixed(p.j, jDecimals), theta = fixed(p.theta, thetaDecimals);
    const std::string jTail = tail(p.j, view.jMin, view.jMax, jDecimals);
    const std::string thetaTail = tail(p.theta, view.thetaMin, view.thetaMax, thetaDecimals);
    return {"J " + j + "  \xce\xb8 " + theta, j + ", " + theta, "J " + jTail + "  \xce\xb8 " + thetaTail,
            jTail + ", " + thetaTail};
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

std::vector<std::string> runningForms(OrbitPoint start, int jDecimals, int thetaDecimals, uint64_t iterates,
                                      uint64_t inView, double iteratesPerSecond) {
    char from[96], rate[32];
    std::snprintf(from, sizeof from, "Orbit from (%.*f, %.*f): ", jDecimals, start.j, thetaDecimals, start.theta);
    std::snprintf(rate, sizeof rate, ", %.1f M/s", iteratesPerSecond / 1e6);
    const std::string count = groupedDigits(iterates) + " iterates";
    const std::string shown = ", " + groupedDigits(inView) + " in view";
    return {from + count + shown + rate, "Orbit: " + count + shown + rate, count + shown + rate, count + rate, count};
}

GridProgressTexts gridProgressTexts(const char* what, int columns, int rows, uint64_t done, uint64_t total,
                                    double iteratesPerSecond) {
    char text[64];
    GridProgressTexts t;
    std::snprintf(text, sizeof text, "%s %d x %d: ", what, columns, rows);
    t.grid = text;
    const uint64_t percent = total > 0 ? done * 100 / total : 0;
    std::snprintf(text, sizeof text, "%llu %%", static_cast<unsigned long long>(percent));
    t.share = text;
    std::snprintf(text, sizeof text, "%.1f M/s", iteratesPerSecond / 1e6);
    t.rate = text;
    return t;
}

std::vector<std::string> portraitForms(int columns, int rows, uint64_t iterates, uint64_t total,
                                       double iteratesPerSecond) {
    const auto [grid, share, rate] = gridProgressTexts("Portrait", columns, rows, iterates, total, iteratesPerSecond);
    const std::string counts = groupedDigits(iterates) + " of " + groupedDigits(total);
    return {grid + counts + " iterates (" + share + "), " + rate, grid + counts + " (" + share + "), " + rate,
            grid + share + ", " + rate, share + ", " + rate, share};
}

std::vector<std::string> manifoldForms(int64_t p, int64_t q, uint64_t sweeps) {
    const std::string type = std::to_string(p) + "/" + std::to_string(q);
    const std::string count = groupedDigits(sweeps) + (sweeps == 1 ? " sweep" : " sweeps");
    return {"Manifolds of " + type + ": " + count + " (Esc stops them)", "Manifolds of " + type + ": " + count,
            count};
}

std::vector<std::string> pictureForms(uint64_t iterates) {
    const std::string count = groupedDigits(iterates) + " iterates";
    return {"Picture: " + count, count};
}

std::string pictureText(uint64_t iterates) { return pictureForms(iterates).front(); }

std::string rotationStatusText(const OrbitNumbers& numbers) {
    if (numbers.rotationDecimals < 0) return "rotation number not settled";
    return "rotation number " + rotationText(numbers);
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void createStatusLine(HWND client) {
    // Without a status line the viewer works as before; its texts go nowhere.
    WinCreateStatusLine(frameOfClient(client), STATUS_PART_COUNT);
}

namespace {

// Sets a part's forms; where given, each form takes the width of its
// counterpart in widthsOf.
void setForms(HWND frame, ULONG part, const std::vector<std::string>& texts,
              const std::vector<std::string>& widthsOf = {}) {
    std::vector<STATUSFORM> forms;
    for (size_t i = 0; i < texts.size(); ++i)
        forms.push_back(STATUSFORM{texts[i].c_str(), i < widthsOf.size() ? widthsOf[i].c_str() : nullptr});
    WinSetStatusForms(frame, part, static_cast<ULONG>(forms.size()), forms.data());
}

// The pointer part keeps the width of a readout at the present decimals, so
// that it neither moves the other parts nor is cut as the pointer moves.
void setPointerForms(HWND client, const std::vector<std::string>& texts) {
    int jDecimals, thetaDecimals;
    readoutDecimals(client, &jDecimals, &thetaDecimals);
    // Any point of the view has as many digits, each counted as the widest.
    const ViewRanges& view = viewer.ranges;
    std::vector<std::string> widest =
        pointerForms(view, OrbitPoint{view.jMin, view.thetaMin}, jDecimals, thetaDecimals);
    // With a chaos map, room for its value too: a sign, three digits and an
    // exponent at the most.
    const std::string readout = chaosReadout(OrbitPoint{view.jMin, view.thetaMin});
    if (!readout.empty())
        for (std::string& form : widest)
            form += "  " + readout.substr(0, readout.find(' ')) + " -0.000e+00";
    setForms(frameOfClient(client), STATUS_POINTER, texts.empty() ? std::vector<std::string>(widest.size()) : texts,
             widest);
}

}  // namespace

void showPointer(HWND client, POINTL device) {
    HPS ps = clientPageSpace(client);
    POINTL page = device;
    GpiConvert(ps, CVTC_DEVICE, CVTC_PAGE, 1, &page);
    const POINTL step = pagePerPel(ps, device);
    WinReleasePS(ps);
    const PlotFrame& frame = viewer.plotFrame;
    const OrbitPoint p = pageToWorld(frame, page.x, page.y);
    if (!insideRanges(p, ViewRanges{frame.jMin, frame.thetaMin, frame.jMax, frame.thetaMax})) {
        setPointerForms(client, {});
        return;
    }
    std::vector<std::string> forms =
        pointerForms(viewer.ranges, p, decimalsToTell(step.x / frame.jScale), decimalsToTell(step.y / frame.thetaScale));
    // The value of the chaos map's cell under the pointer.
    const std::string readout = chaosReadout(p);
    if (!readout.empty())
        for (std::string& form : forms) form += "  " + readout;
    setPointerForms(client, forms);
}

void blankPointer(HWND client) { setPointerForms(client, {}); }

namespace {

// The rotation number of the tracer's orbit, counted over its first points
// once it has drawn them (or over all it drew, if it stopped before): the
// settled digits hold for the whole orbit, and the count costs the GUI a few
// milliseconds once per orbit, while the tracer's loop does nothing for it.
// Empty for an orbit too short to tell.
std::string tracerRotation(const OrbitRun& run, uint64_t drawn, bool running) {
    struct Counted {
        OrbitPoint start{NAN, NAN};
        double k = NAN;
        MapSine sine = MapSine::Exact;
        uint64_t points = 0;
        std::string text;
    };
    static Counted last;
    if (running ? drawn < STATUS_ROTATION_POINTS : drawn < STATUS_ROTATION_LEAST) return {};
    const uint64_t points = std::min(drawn, STATUS_ROTATION_POINTS);
    const double k = viewer.picture.k;
    if (!(last.start.j == run.start.j && last.start.theta == run.start.theta && last.k == k &&
          last.sine == viewer.picture.sine && last.points == points)) {
        OrbitNumbers numbers;
        computeOrbitNumbers(run.start, k, points, viewer.picture.sine, &numbers);
        last = Counted{run.start, k, viewer.picture.sine, points, rotationStatusText(numbers)};
    }
    return last.text;
}

// The run's forms, the fullest two with the rotation number before them.
std::vector<std::string> withRotation(std::vector<std::string> forms, const std::string& rotation) {
    if (rotation.empty()) return forms;
    std::vector<std::string> longer;
    for (size_t i = 0; i < forms.size() && i < 2; ++i) longer.push_back(forms[i] + ", " + rotation);
    longer.insert(longer.end(), forms.begin(), forms.end());
    return longer;
}

}  // namespace

void refreshStatus(HWND client) {
    const HWND frame = frameOfClient(client);
    const TracerControl& tracer = viewer.tracer;
    WinSetStatusText(frame, STATUS_SETTINGS, settingsText(tracer.k.load(), tracer.colorIndex.load()).c_str());
    // The run's last record holds what its earlier stretches drew (a focus
    // change interrupts a run); the counter holds the current stretch.
    const uint64_t stretchInView = tracer.inView.load(std::memory_order_acquire);
    const uint64_t stretch = tracer.iterates.load(std::memory_order_relaxed);
    if (viewer.manifolds.running && !viewer.picture.periodic.empty()) {
        const PeriodicDrawing& line = viewer.picture.periodic.back();
        setForms(frame, STATUS_RUN, manifoldForms(line.p, line.q, viewer.manifolds.sweeps.load()));
    } else if (viewer.chaos.running) {
        const ChaosMapParams& params = viewer.chaos.job.params;
        const double seconds = steadySeconds() - viewer.chaosStartSeconds;
        const uint64_t iterates = viewer.chaos.progress.iterates.load(std::memory_order_relaxed);
        setForms(frame, STATUS_RUN,
                 chaosMapForms(params.columns, params.rows, viewer.chaos.progress.cells.load(std::memory_order_relaxed),
                               static_cast<uint64_t>(params.columns) * static_cast<uint64_t>(params.rows),
                               seconds > 0.0 ? iterates / seconds : 0.0));
    } else if (viewer.portrait.running) {
        const PortraitSettings& grid = viewer.portraitSettings;
        const uint64_t drawn = viewer.portrait.progress.iterates.load(std::memory_order_relaxed);
        const double seconds = steadySeconds() - viewer.portraitStartSeconds;
        setForms(frame, STATUS_RUN,
                 portraitForms(grid.columns, grid.rows, drawn,
                               grid.iterates * static_cast<uint64_t>(grid.columns * grid.rows),
                               seconds > 0.0 ? drawn / seconds : 0.0));
    } else if (tracer.running && !viewer.picture.runs.empty()) {
        const OrbitRun& run = viewer.picture.runs.back();
        const double seconds = steadySeconds() - viewer.runStartSeconds;
        int jDecimals, thetaDecimals;
        readoutDecimals(client, &jDecimals, &thetaDecimals);
        setForms(frame, STATUS_RUN,
                 withRotation(runningForms(run.start, jDecimals, thetaDecimals, run.iterates + stretch,
                                           viewer.runInView + stretchInView,
                                           seconds > 0.0 ? stretch / seconds : 0.0),
                              tracerRotation(run, run.iterates + stretch, true)));
    } else {
        // The last orbit is the tracer's when it ended where the tracer stopped.
        const auto& runs = viewer.picture.runs;
        const bool tracers = !runs.empty() && runs.back().end.j == viewer.orbitPoint.j &&
                             runs.back().end.theta == viewer.orbitPoint.theta;
        const std::string rotation = tracers ? tracerRotation(runs.back(), runs.back().iterates, false) : "";
        setForms(frame, STATUS_RUN,
                 withRotation(pictureForms(pictureIterates(viewer.picture)),
                              rotation.empty() ? rotation : "last orbit's " + rotation));
    }
}
