// The main window: its state, its window procedure and the start-up routine.
#pragma once

#include <string>
#include <vector>

#include "engine/manifolds.h"
#include "engine/chaos_draw.h"
#include "engine/picture.h"
#include "engine/portrait.h"
#include "engine/tracer.h"
#include "platform/pmwin.h"
#include "plot/axes.h"
#include "plot/bitmap.h"
#include "plot/frame.h"
#include "plot/world.h"

// The class of the main window's client.
inline constexpr const char* MAIN_CLASS = "Zorva";
inline constexpr const char* MAIN_TITLE = "PM Zorva";

// The refusal beep.
inline constexpr ULONG REFUSAL_BEEP_HZ = 1045;
inline constexpr ULONG REFUSAL_BEEP_MS = 100;

inline constexpr double DEFAULT_K = 0.85;
inline constexpr LONG DEFAULT_COLOR_INDEX = 1;  // CLR_BLUE

// Everything the main window keeps, in static storage for the whole run.
struct ViewerState {
    BackingBitmap backing;
    BOOL dragActive = FALSE;    // a button-2 rubber-band drag is in progress
    BOOL zoomBoxShown = FALSE;  // the zoom rectangle is drawn on the window
    HPOINTER zoomPointer = NULLHANDLE;
    ViewRanges ranges;
    TracerControl tracer;
    PlotFrame plotFrame;
    OrbitPoint orbitPoint;
    HWND helpInstance = NULLHANDLE;
    SIZEL clientSize{0, 0};
    POINTL zoomCorner1{0, 0};
    POINTL zoomCorner2{0, 0};
    // What the plot shows since the last relayout, and how many relayouts
    // there have been (a long replay notices one that happened meanwhile).
    PictureRecord picture;
    uint64_t layoutCount = 0;
    // The plot does not show all of the record: a replay of it was cancelled.
    // Save Picture as shown then draws the record anew.
    bool pictureUndrawn = false;
    // A replay onto the window is going on; a relayout meanwhile starts it
    // again at the new layout.
    bool replaying = false;
    // A resize has laid the plot out anew; WM_REPLAYPICTURE draws the record
    // on it.
    bool replayPending = false;
    // Keep Orbits (Options menu): a view change replays the record's orbits
    // in the new view instead of erasing them.
    bool keepOrbits = false;
    // The pels of the axes that orbit pels can cover, for repairs during a run.
    std::vector<AxisPel> axisPels;
    // The views before the last view changes, the latest last, for Zoom Back.
    std::vector<ViewRanges> viewHistory;
    // When the tracer's current stretch of the run began, in seconds of a
    // steady clock, for the rate the status line shows.
    double runStartSeconds = 0.0;
    // The portrait drawn in the background, and the values of the Portrait
    // dialog's last OK, which it shows the next time.
    PortraitControl portrait;
    PortraitSettings portraitSettings;
    // When the running portrait began, for its rate.
    double portraitStartSeconds = 0.0;
    // Wrap J: the plotting of J that the next picture takes (an opened
    // picture brings its own), and the iterates of the running orbit's
    // earlier stretches that fell in the view.
    PlotJ plotJ = PlotJ::AsIs;
    uint64_t runInView = 0;
    // Periodic Orbits: the manifolds drawn in the background, and the type
    // the dialog offers next.
    ManifoldControl manifolds;
    int64_t periodicP = 1;
    int64_t periodicQ = 1;
    // The chaos map computed in the background, the values of the Chaos Map
    // dialog's last OK, when the running map began, and the values of the
    // picture's map, kept for the status line and for drawing it again.
    ChaosMapControl chaos;
    ChaosMapSettings chaosSettings;
    double chaosStartSeconds = 0.0;
    ChaosMapCache chaosCache;
};

// Posted by a resize, whose handler runs inside the window system's layout
// of the frame: the record is drawn again, with its progress dialog, once
// that layout is over.
inline constexpr ULONG WM_REPLAYPICTURE = 0x1000 + 0x320;  // WM_USER + 0x320

// Zoom Back remembers at most this many views; the oldest go first.
inline constexpr size_t VIEW_HISTORY_DEPTH = 64;

extern ViewerState viewer;

MRESULT MainWindowProc(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2);

// The start-up routine: creates the main window, runs the message loop with
// the exit confirmation and tears everything down. Returns the exit code.
// A picture named opens once the window is up, as Open Picture opens it.
int runViewer(const std::string& picture = {});
// Its steps: the main window (NULLHANDLE if its creation failed), the
// question before exiting, and the loop that ends only after a Yes.
HWND createMainWindow(HAB hab, HWND* client);
// The main window with the picture named (if any) opened in it.
HWND startViewer(HAB hab, HWND* client, const std::string& picture);
bool confirmExit(HWND client);
void runMessageLoop(HAB hab, HWND client);

// Menu-item states; only Stop, Zoom In and Zoom Back ever change, and the
// check of Wrap J.
void enableMenuItem(HWND client, USHORT id);
void disableMenuItem(HWND client, USHORT id);
void checkMenuItem(HWND client, USHORT id, bool checked);
// Wrap J: turns it on or off, which starts a new picture as a change of the
// view does, since one picture cannot mix the two ways of plotting J.
void toggleWrapJ(HWND client);

// Starts the tracer from the orbit point: a new orbit in the picture, or the
// one that a focus change interrupted, which counts on. And stops it, or a
// portrait, whichever runs, counting its iterates into the picture.
void startOrbit(bool continuation);
void stopOrbit();
// Whether an orbit or a portrait is being drawn.
bool runInProgress();
// The picture as it stands, with no orbit running (the point an orbit has
// reached is known once it stops) and a running portrait counted up to now;
// the pels of the window and the bitmap hold exactly that while the caller
// stays in the critical section, where a portrait's counts are read.
PictureRecord pictureAsItStands();
// The same with a running orbit counted up to now: it stops for that moment
// and goes on from the point it reached, as for Save Picture.
PictureRecord pictureCountedNow();
// Orbit Info and Export Orbit, for the picture's last orbit.
void showOrbitInfo(HWND client);
void exportOrbit(HWND client);
// The Portrait command: the dialog, then a portrait of the view in the
// background. When it ends by itself (WM_PORTRAITDONE) its orbits enter the
// picture and Stop is disabled. Stopping it counts the orbits as far as they
// are drawn.
void makePortrait(HWND client);
// Before a portrait or a chaos map begins, after its dialog: whatever runs
// stops and the zoom rectangle goes; false, with the refusal beep, while a
// drag is still going on.
bool clearForBackgroundRun(HWND client);
// The Chaos Map command: the dialog, then the map of the view computed in the
// background on every core, each row drawn as it is done. When it ends by
// itself (WM_CHAOSMAPDONE) it enters the picture, under its orbits, which are
// drawn again over it. Stopped, it leaves the picture: the plot shows the
// record without it again.
void makeChaosMap(HWND client);
void onChaosMapDone(HWND client);
// Ends a map in progress; the caller erases what it drew.
void stopChaosMapRun();
// The job of a record's chaos map.
ChaosMapJob chaosJobOf(const PictureRecord& record);
// The status line's text for the cell under a point of the plane: the
// indicator's name and the cell's value; empty where the picture has no map
// or its values are not known.
std::string chaosReadout(OrbitPoint p);
std::vector<std::string> chaosMapForms(int columns, int rows, uint64_t cells, uint64_t total,
                                       double iteratesPerSecond);
void onPortraitDone(HWND client);
void stopPortraitRun();
// The runs of the portrait as far as progress.drawn says, appended to a
// record in seed order; runs that drew nothing are left out.
void appendPortraitRuns(PictureRecord& record, const PortraitControl& control);
// Periodic Orbits: the dialog, whose orbits found are marked on the plot,
// then the manifolds of the hyperbolic one in the background. They end by
// themselves (WM_MANIFOLDSDONE) or as an orbit is stopped; their record line
// then counts the sweeps drawn.
void showPeriodicOrbits(HWND client);
void onManifoldsDone(HWND client);
void stopManifoldRun();
// The sweeps drawn so far into the record's manifolds line, which goes when
// none is; read inside the critical section, they match the pels.
void countManifolds(PictureRecord& record);
// Save Picture and Open Picture, and the opening of a chosen file that Open
// Picture and a picture named on the command line share.
void savePicture(HWND client);
void openPicture(HWND client);
void openPictureFile(HWND client, const std::string& path);
// Draws the record anew on the window and its bitmap as they are laid out
// now, with its progress and Cancel; a relayout meanwhile starts it again at
// the new layout. True when drawn; after Cancel the plot is blank and the
// record is kept (pictureUndrawn). Called during a replay, it leaves the work
// to the replay going on and returns false.
bool replayView(HWND client);

// Ends a run that is going on and disables Stop. The frame lines and ticks
// that its pels covered are drawn again, so the axes are whole.
void stopRun(HWND client);
// Draws the frame box and the ticks on the window again; sets again only the
// pels of them that differ on the window.
void redrawFrameAndTicks(HWND client);
void repairAxes(HWND client);

// Takes the zoom rectangle off the window, as a new run does.
void removeZoomBox(HWND client);

// A presentation space of the client in page units; released by the caller.
HPS clientPageSpace(HWND client);

// The beep for a refused click or command.
void refusalBeep();

// Handlers of the main window procedure, one module each.
MRESULT onCommand(HWND client, USHORT command);
MRESULT onButton1Down(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT onButton2Down(HWND client, MPARAM mp1);
MRESULT onMouseMove(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT onButton2Up(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2);
void zoomIn(HWND client);
// What a click of button 1 does at a point of the plane: a running orbit
// stops, the rectangle goes, and an orbit starts there if the point lies in
// the ranges; otherwise the refusal beep.
void startOrbitAt(HWND client, OrbitPoint start);
void zoomOut(HWND client);
// Returns to the view before the last Zoom In, Zoom Out or Set Ranges that
// changed it; refused during a drag, nothing when no view is remembered.
void zoomBack(HWND client);
// Remembers the view that a change has just left, if the view did change,
// and enables Zoom Back.
void rememberView(HWND client, const ViewRanges& before);
// The end of every view change, once no orbit runs: the rectangle is gone,
// Stop and Zoom In are disabled, and the plot is laid out anew and blank.
void clearView(HWND client);
// The relayout of clearView alone: the record stays as it is.
void relayoutView(HWND client);
// The end of Zoom In, Zoom Out, Zoom Back and Set Ranges OK: with Keep Orbits
// the record's orbits are drawn again in the new view, which becomes the
// record's; otherwise clearView.
void showNewView(HWND client);
// Keep Orbits: turns it on or off and shows its check mark.
void toggleKeepOrbits(HWND client);
// Ends a drag that a view change has overtaken: the capture and the zoom
// pointer are released and later button-2 events find no drag.
void endDrag();

// The status line below the plot: the pointer's (J, theta), K and the colour,
// and the run's progress.
enum StatusPart : ULONG { STATUS_POINTER, STATUS_SETTINGS, STATUS_RUN, STATUS_PART_COUNT };
void createStatusLine(HWND client);
// The pointer part for a device position of the client; blank outside the
// plotted ranges. Blank, it keeps the width a readout of the view takes.
void showPointer(HWND client, POINTL device);
void blankPointer(HWND client);
// The settings and run parts, from the tracer's lock-free counter.
void refreshStatus(HWND client);
// The decimals that tell two points a world step apart: never fewer than 3.
int decimalsToTell(double worldStep);
// The texts of the parts: the pointer's position in a view with the
// decimals that tell neighbouring pels apart; K and a colour index; and the
// run. The forms are the texts the status line may show, the fullest first
// and shorter ones for where it is short of room; the pointer's shortest
// leave out the leading digits that the whole view shares.
std::vector<std::string> pointerForms(const ViewRanges& view, OrbitPoint p, int jDecimals, int thetaDecimals);
std::string settingsText(double k, LONG colorIndex);
std::string groupedDigits(uint64_t n);
std::vector<std::string> runningForms(OrbitPoint start, int jDecimals, int thetaDecimals, uint64_t iterates,
                                      uint64_t inView, double iteratesPerSecond);
std::string pictureText(uint64_t iterates);
// The manifolds of p/q being drawn, with the sweeps drawn so far.
std::vector<std::string> manifoldForms(int64_t p, int64_t q, uint64_t sweeps);
std::vector<std::string> pictureForms(uint64_t iterates);
// The rotation number of the tracer's orbit in the status line: counted over
// its first STATUS_ROTATION_POINTS points, once it has drawn them, or over
// all it drew if it stopped before, when that is STATUS_ROTATION_LEAST or more.
inline constexpr uint64_t STATUS_ROTATION_POINTS = 200'000;
inline constexpr uint64_t STATUS_ROTATION_LEAST = 1'000;
struct OrbitNumbers;
std::string rotationStatusText(const OrbitNumbers& numbers);
// The parts of a grid job's progress: "What C x R: ", "P %" and "R M/s".
struct GridProgressTexts {
    std::string grid, share, rate;
};
GridProgressTexts gridProgressTexts(const char* what, int columns, int rows, uint64_t done, uint64_t total,
                                    double iteratesPerSecond);
std::vector<std::string> portraitForms(int columns, int rows, uint64_t iterates, uint64_t total,
                                       double iteratesPerSecond);
// Seconds of the steady clock, the clock the tracer stamps its runs with.
double steadySeconds();

// Whether a point lies in the ranges; a NaN does not.
bool insideRanges(const OrbitPoint& p, const ViewRanges& r);

// Comparisons used by Zoom In.
double lesserOf(double a, double b);
double greaterOf(double a, double b);
double clampToFullRange(double v);
