// The help manager: creation from a library and a help table, routing of F1,
// menu items, dialogs and the help system commands, the help window's
// navigation, and refusal of broken libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/orbit.h"
#include "engine/vector_state.h"
#include "platform/pmwin.h"
#include "platform/qt/help_library.h"
#include "platform/qt/help_placement.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "resources/module.h"

namespace fs = std::filesystem;

namespace {

// The tables as the viewer has them; the test library below lacks some of
// their panels on purpose (302, 303, 310, 320).
constexpr HelpTableRow MAIN_ROWS[] = {{1, 1001, 1}, {100, 1003, 210}, {300, 1002, 220}, {200, 1004, 233}};
// Each pair maps a menu item id to the panel shown for F1 on that item. The pairs name panels 302,
// 303, 310 and 320, which LIBRARY_TEXT lacks, so F1 on those items reaches the missing-panel path.
constexpr HelpSubtableRow MENU_ITEMS[] = {{10, 300}, {12, 301}, {14, 302}, {15, 303}, {20, 310}, {21, 210},
                                          {22, 220}, {30, 320}, {31, 233}, {32, 231}, {33, 232}};
// Window 1 is given subtable 7777, which no entry of TABLES has, so creating an instance from
// table 2000 must fail.
constexpr HelpTableRow BROKEN_ROWS[] = {{1, 7777, 1}};
// Each row of MAIN_ROWS is window id, subtable id and extended panel. For example, dialog 300 uses
// subtable 1002 and extended panel 220. Subtables 1002 to 1004 have no items, so F1 on any control
// of those dialogs is first offered to the client and then falls back to the dialog's extended
// panel.
constexpr HelpTableResource TABLES[] = {
    {.id = 1000, .kind = HELP_TABLE, .rows = MAIN_ROWS},
    {.id = 1001, .kind = HELP_SUBTABLE, .items = MENU_ITEMS},
    {.id = 1002, .kind = HELP_SUBTABLE},
    {.id = 1003, .kind = HELP_SUBTABLE},
    {.id = 1004, .kind = HELP_SUBTABLE},
    // A table whose subtable does not exist, and a subtable posing as a table.
    {.id = 2000, .kind = HELP_TABLE, .rows = BROKEN_ROWS},
    {.id = 3000, .kind = HELP_SUBTABLE},
};
// Only helpTables is filled in; every other member stays value-initialized. helpInit passes this
// module's address as hmodHelpTableModule, so table ids resolve against TABLES.
const ResourceModule TEST_MODULE = [] {
    ResourceModule module{};
    module.helpTables = TABLES;
    return module;
}();

// HelpFolder writes this library into helpDir. It is found there because DEZORIR_HELP_PATH names
// that folder.
constexpr const char* LIBRARY = "help-test.hlp";
// The format, as these tests use it: a header line, "#" comment lines, "@panel number title", then
// text in which a blank line splits paragraphs and "- " starts a list item. Links are written
// [[panel|text]], "@index" adds a keyword to the panel above it, and "@end" closes the library.
// The link to 999 leads to a panel that does not exist. Panel 400 is the default answer to the
// keys-help query.
constexpr const char* LIBRARY_TEXT =
    "@help-library 1\n"
    "# Panels for the help manager's tests.\n"
    "@panel 1 General Help\n"
    "The viewer plots orbits. See [[231|Zoom Out]] and\n"
    "[[232|Zoom In]].\n"
    "\n"
    "- Keys are in [[400|Keys]].\n"
    "- This one leads [[999|nowhere]].\n"
    "@panel 210 Colors\n"
    "Pick the colour of orbits.\n"
    "@panel 220 Set K\n"
    "Choose K with the slider.\n"
    "@index Slider\n"
    "@panel 231 Zoom Out\n"
    "Shows more. Back to [[1|General Help]].\n"
    "@panel 232 Zoom In\n"
    "Magnifies the rectangle.\n"
    "@panel 233 Set Ranges\n"
    "Type the ranges.\n"
    "@panel 300 Control menu\n"
    "Stop, clear, exit.\n"
    "@panel 301 Stop\n"
    "Stops the orbit.\n"
    "@panel 400 Keys\n"
    "Esc stops the orbit.\n"
    "@end\n";

// Set once in HelpFolder::SetUp. The creation tests write further libraries here and point
// DEZORIR_HELP_PATH back at it after changing the variable.
fs::path helpDir;

// The file is opened in binary mode and truncated, so CRLF, NUL and stray bytes land exactly as
// given and a shorter case leaves no tail of the one before. Failures to open or write go
// unchecked.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The folder that DEZORIR_HELP_PATH names for the whole run.
class HelpFolder : public ::testing::Environment {
public:
    // mkdtemp rewrites the X's of the array in place, so afterwards pattern holds the real folder
    // name. The ASSERT leaves SetUp early if no folder was made.
    void SetUp() override {
        char pattern[] = "/tmp/dezorir-help-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        helpDir = pattern;
        // The third argument, 1, overwrites any value already in the environment. Every help
        // instance created later searches this folder first.
        setenv("DEZORIR_HELP_PATH", pattern, 1);
        writeFile(helpDir / LIBRARY, LIBRARY_TEXT);
    }
    // remove_all also takes the FIFO, symlinks, folders and case files that single tests add and
    // never delete.
    void TearDown() override { fs::remove_all(helpDir); }
};
// Registering through a namespace-scope initializer runs before the tests start; gtest takes
// ownership of the object. The pointer itself is never read.
[[maybe_unused]] auto* const helpFolder = ::testing::AddGlobalTestEnvironment(new HelpFolder);

// Builds a complete HELPINIT that uses help table 1000 from TEST_MODULE by default. The window
// title "Test Help" is what the F1 test reads back, and panel numbers start hidden. The
// const_casts are needed only because PSZ is non-const; library may be null, which the name test
// relies on.
HELPINIT helpInit(const char* library, PHELPTABLE table = PHELPTABLE_FROM_ID(1000)) {
    HELPINIT init{};
    init.cb = sizeof(HELPINIT);
    init.phtHelpTable = table;
    init.hmodHelpTableModule = &TEST_MODULE;
    init.pszHelpWindowTitle = const_cast<PSZ>("Test Help");
    init.fShowPanelId = CMIC_HIDE_PANEL_ID;
    init.pszHelpLibraryName = const_cast<PSZ>(library);
    return init;
}

// What the client heard from the help manager, and how it answers.
struct Heard {
    // HM_ERROR codes in the order they came. Tests compare the whole vector, so extra or repeated
    // errors are caught.
    std::vector<ULONG> errors;
    int keysQueries = 0;
    // mp1 and mp2 of each HM_HELPSUBITEM_NOT_FOUND. The low word of mp1 is the kind (HLPM_MENU or
    // HLPM_WINDOW). The low and high words of mp2 are the window or dialog id and the item id.
    std::vector<std::pair<MPARAM, MPARAM>> subitemsNotFound;
};
// These are globals because clientProc is a free function with no access to the fixture.
// HelpTest::SetUp resets all three before each test.
Heard heard;
// The panel number clientProc returns for HM_QUERY_KEYS_HELP. Setting it to 0 makes the help
// manager report HMERR_NO_KEYS_HELP.
ULONG keysPanel = 400;
// Returned for HM_HELPSUBITEM_NOT_FOUND. When true, the tests expect the help manager to show
// nothing itself; when false, it falls back to the extended panel.
bool answerSubitems = false;

// Records the three help notifications and answers them from keysPanel and answerSubitems. Every
// other message goes to WinDefWindowProc.
MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case HM_ERROR:
        heard.errors.push_back(LONGFROMMP(mp1));
        return nullptr;
    case HM_QUERY_KEYS_HELP:
        ++heard.keysQueries;
        return MRFROMLONG(keysPanel);
    case HM_HELPSUBITEM_NOT_FOUND:
        heard.subitemsNotFound.emplace_back(mp1, mp2);
        return MRFROMLONG(answerSubitems);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class HelpTest : public ::testing::Test {
protected:
    // The globals are reset before the frame exists, so anything heard while the window is created
    // counts for this test. The frame is made first, then the help instance, then the association
    // with the frame. Events are pumped last so that queued messages settle before the test body
    // runs.
    void SetUp() override {
        hab = WinInitialize(0);
        WinRegisterClass(hab, "HelpTestClient", clientProc, 0, 0);
        heard = {};
        keysPanel = 400;
        answerSubitems = false;
        // The standard frame flags give the frame its menu bar, which the menu cases and the
        // geometry test rely on.
        ULONG flags = FCF_STANDARD;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "HelpTestClient", "Help test", 0, NULLHANDLE,
                                   ID_MAINWINDOW, &client);
        ASSERT_NE(client, NULLHANDLE);
        HELPINIT init = helpInit(LIBRARY);
        help = WinCreateHelpInstance(hab, &init);
        ASSERT_NE(help, NULLHANDLE);
        // Success is reported as return code 0 alongside a non-null handle.
        ASSERT_EQ(init.ulReturnCode, 0u);
        // Association with the frame is what routes F1, the help system commands and dialog
        // requests to this instance.
        ASSERT_TRUE(WinAssociateHelpInstance(help, frame));
        TestPumpEvents();
    }

    // Open menus are closed before anything is destroyed, since some tests end with one open. The
    // help instance goes before the frame. After the destroyed-instance test, help is NULLHANDLE
    // here.
    void TearDown() override {
        TestHelpCloseMenus();
        WinDestroyHelpInstance(help);
        WinDestroyWindow(frame);
        TestPumpEvents();
    }

    // Pumping after the key lets the help window finish its response before the test queries it.
    void pressF1() {
        TestKey(client, TEST_KEY_F1, 0);
        TestPumpEvents();
    }

    // HM_RESOURCEID marks mp1 as a panel number. The tests expect 0 when the panel is shown and
    // nonzero when the library has no such panel.
    ULONG display(ULONG panel) {
        return LONGFROMMR(WinSendMsg(help, HM_DISPLAY_HELP, MPFROMLONG(panel), MPFROMSHORT(HM_RESOURCEID)));
    }

    HAB hab = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    HWND help = NULLHANDLE;
};

// With nothing highlighted, F1 on the client resolves to the extended panel of row {1, 1001, 1},
// which is panel 1.
TEST_F(HelpTest, F1OnTheClientShowsTheFramesExtendedHelpPanel) {
    EXPECT_FALSE(TestHelpIsVisible(help));
    pressF1();
    EXPECT_EQ(TestHelpQueryView(help), TEST_HELP_PANEL);
    EXPECT_EQ(TestHelpQueryPanel(help), 1u);
    EXPECT_EQ(TestHelpQueryTitle(help), "Test Help");
    const std::string text = TestHelpQueryText(help);
    EXPECT_NE(text.find("General Help"), std::string::npos);
    // Lines of one paragraph join into one.
    EXPECT_NE(text.find("See Zoom Out and Zoom In."), std::string::npos);
    EXPECT_TRUE(heard.errors.empty());
}

// Edges are half-open, so touching rectangles do not overlap. For example, a at x 0 with cx 100
// and b at x 100: 100 < 0 + 100 fails.
bool overlap(const TestScreenRect& a, const TestScreenRect& b) {
    return a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy;
}

// Edges are inclusive, so a rectangle equal to outer counts as inside.
bool inside(const TestScreenRect& inner, const TestScreenRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.cx <= outer.x + outer.cx &&
           inner.y + inner.cy <= outer.y + outer.cy;
}

// The ASSERTs on cx come first because an empty rectangle never overlaps anything, which would let
// the menu-bar check pass for nothing.
TEST_F(HelpTest, HelpWindowOpensOnTheScreenClearOfTheMenuBar) {
    pressF1();
    const TestHelpGeometry geometry = TestHelpQueryGeometry(help, frame);
    ASSERT_GT(geometry.help.cx, 0);
    ASSERT_GT(geometry.menuBar.cx, 0);
    EXPECT_TRUE(inside(geometry.help, geometry.screen));
    EXPECT_FALSE(overlap(geometry.help, geometry.menuBar));
}

// placeHelpWindow takes the owner, the bottom of its menu bar, the wanted width 560 and height
// 460, and the screen, with y growing downward.
TEST(HelpPlacement, BesideTheOwnerWhereThereIsRoomElseBelowItsMenuBar) {
    const HelpRect screen{0, 0, 1280, 1024};
    // The expected values trace an 8-pixel gap. To the right: x = 600 + 8 = 608. If that runs off
    // the bottom, y = 1024 − 460 = 564. To the left: x = 700 − 8 − 560 = 132. Below: y = 500 + 8 =
    // 508. When the right, left and below positions all run off the screen, x = 1280 − 560 = 720
    // and y = 30 + 8 = 38. On a 400-high screen, the height shrinks to 400 − 38 = 362.
    const struct {
        const char* what;
        HelpRect owner;
        HelpRect screen;
        HelpRect expected;
    } cases[] = {
        {"right of it", {0, 0, 600, 450}, screen, {608, 0, 560, 460}},
        {"right of it, kept on the screen", {0, 700, 600, 300}, screen, {608, 564, 560, 460}},
        {"left of it", {700, 100, 570, 450}, screen, {132, 100, 560, 460}},
        {"below it", {0, 0, 900, 500}, screen, {0, 508, 560, 460}},
        {"over its right part, below the menu bar", {0, 0, 900, 680}, screen, {720, 38, 560, 460}},
        {"shortened on a low screen", {0, 0, 700, 380}, {0, 0, 800, 400}, {240, 38, 560, 362}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The menu-bar bottom is given as 30 below the owner's top. That is where the 38 of the
        // fallback cases comes from.
        const HelpRect placed = placeHelpWindow(c.owner, c.owner.y + 30, 560, 460, c.screen);
        EXPECT_EQ(placed.x, c.expected.x);
        EXPECT_EQ(placed.y, c.expected.y);
        EXPECT_EQ(placed.cx, c.expected.cx);
        EXPECT_EQ(placed.cy, c.expected.cy);
    }
}

// Each case highlights one menu item, presses F1, and checks both the panel shown and whether the
// client was asked about an unknown subitem.
TEST_F(HelpTest, F1OnAnOpenMenuShowsThePanelOfTheHighlightedItem) {
    struct Case {
        USHORT item;
        bool programAnswersSubitem;
        ULONG panel;  // 0: nothing shown
        bool subitemNotFound;
    };
    // IDM_CONTROL and IDM_SETK are found in subtable 1001's items. SC_HELPEXTENDED is not, so it
    // triggers HM_HELPSUBITEM_NOT_FOUND, and only a false answer lets the help manager show panel
    // 1.
    const Case cases[] = {
        {IDM_SETK, false, 220, false},           // the same panel as the K-factor dialog's help
        {IDM_ZOOMOUT, false, 231, false},
        {IDM_STOP, false, 301, false},
        {IDM_CONTROL, false, 300, false},        // the submenu open, nothing in it highlighted
        {SC_HELPEXTENDED, false, 1, true},       // not in the subtable: the frame's extended help
        {SC_HELPEXTENDED, true, 0, true},        // ... unless the program answers it itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Each case starts from a closed window with nothing heard, so a panel of 0 means this
        // case showed nothing.
        TestHelpClose(help);
        heard = {};
        answerSubitems = c.programAnswersSubitem;
        ASSERT_TRUE(TestHelpHighlightMenuItem(frame, c.item));
        pressF1();
        EXPECT_EQ(TestHelpQueryPanel(help), c.panel);
        // The ASSERT guards the [0] indexing below.
        ASSERT_EQ(heard.subitemsNotFound.size(), c.subitemNotFound ? 1u : 0u);
        if (c.subitemNotFound) {
            // The low word is read back as SHORT to compare with HLPM_MENU. The high word of mp2
            // must echo the highlighted item.
            EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMP(heard.subitemsNotFound[0].first)), HLPM_MENU);
            EXPECT_EQ(SHORT1FROMMP(heard.subitemsNotFound[0].second), ID_MAINWINDOW);
            EXPECT_EQ(SHORT2FROMMP(heard.subitemsNotFound[0].second), c.item);
        }
        EXPECT_TRUE(heard.errors.empty());
        // Closing the menus lets the next case highlight from a closed menu bar.
        TestHelpCloseMenus();
    }
}

TEST_F(HelpTest, HelpSystemCommandsOfTheFrame) {
    // Sends the command as if picked from a menu, then pumps so the help window has answered
    // before the checks.
    auto command = [&](USHORT id) {
        WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        TestPumpEvents();
    };
    command(SC_HELPEXTENDED);
    EXPECT_EQ(TestHelpQueryPanel(help), 1u);

    // Keys help shows whatever panel the program answers.
    for (ULONG answer : {400u, 231u}) {
        keysPanel = answer;
        heard.keysQueries = 0;
        command(SC_HELPKEYS);
        EXPECT_EQ(heard.keysQueries, 1);
        EXPECT_EQ(TestHelpQueryPanel(help), answer);
    }

    command(SC_HELPINDEX);
    ASSERT_EQ(TestHelpQueryView(help), TEST_HELP_INDEX);
    // Every title and index term, alphabetically whatever the case.
    const std::string text = TestHelpQueryText(help);
    // Each find starts at the previous match, so the entries must appear in this order for all of
    // them to be found.
    size_t last = 0;
    for (const char* entry : {"Colors", "Control menu", "General Help", "Keys", "Set K", "Set Ranges", "Slider",
                              "Stop", "Zoom In", "Zoom Out"}) {
        const size_t at = text.find(entry, last);
        ASSERT_NE(at, std::string::npos) << entry << " in order in:\n" << text;
        last = at;
    }
    // An index entry acts as a link to its panel. 220 is reached here through its title "Set K".
    ASSERT_TRUE(TestHelpFollowLink(help, 220));
    EXPECT_EQ(TestHelpQueryPanel(help), 220u);
    EXPECT_TRUE(heard.errors.empty());
}

// WinSendMsg is synchronous, so the error is already recorded without pumping events.
TEST_F(HelpTest, KeysHelpAnsweredWithNoPanelIsAnError) {
    keysPanel = 0;
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_HELPKEYS), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    EXPECT_FALSE(TestHelpIsVisible(help));
    EXPECT_EQ(heard.errors, std::vector<ULONG>{HMERR_NO_KEYS_HELP});
}

// With both parameters zero, HM_DISPLAY_HELP opens the panel on using help, which has no panel
// number (0). The call still returns 0.
TEST_F(HelpTest, DisplayHelpShowsUsingHelpOrTheNamedPanel) {
    EXPECT_EQ(LONGFROMMR(WinSendMsg(help, HM_DISPLAY_HELP, MPVOID, MPVOID)), 0u);
    EXPECT_EQ(TestHelpQueryView(help), TEST_HELP_USING);
    EXPECT_EQ(TestHelpQueryPanel(help), 0u);
    const std::string text = TestHelpQueryText(help);
    for (const char* topic : {"Back", "Index", "F1", "link"}) EXPECT_NE(text.find(topic), std::string::npos) << topic;

    EXPECT_EQ(display(232), 0u);
    EXPECT_EQ(TestHelpQueryPanel(help), 232u);
    EXPECT_TRUE(heard.errors.empty());
}

// The panel on using help says what the index lists: titles and keywords.
TEST_F(HelpTest, UsingHelpTellsWhatTheIndexLists) {
    // The using-help text is built by the help manager, not taken from LIBRARY_TEXT.
    WinSendMsg(help, HM_DISPLAY_HELP, MPVOID, MPVOID);
    EXPECT_NE(TestHelpQueryText(help).find("by its title and by further keywords"), std::string::npos)
        << TestHelpQueryText(help);
    TestHelpShowIndex(help);
    // The newlines on both sides make "Slider" match only as an index line of its own.
    EXPECT_NE(TestHelpQueryText(help).find("\nSlider\n"), std::string::npos);  // panel 220's keyword
}

// Four HMERR_PANEL_NOT_FOUND are expected. They come from the table's panel for IDM_CLEAR,
// display(999), display(70000), which is beyond any number the library accepts (65536 is refused),
// and the link to 999.
TEST_F(HelpTest, MissingPanelsAreReportedToTheClientAndChangeNothing) {
    // Named by the help table (Clear Screen's panel 302), by the program, by a link.
    ASSERT_TRUE(TestHelpHighlightMenuItem(frame, IDM_CLEAR));
    pressF1();
    EXPECT_FALSE(TestHelpIsVisible(help));
    EXPECT_NE(display(999), 0u);
    EXPECT_NE(display(70000), 0u);
    EXPECT_FALSE(TestHelpIsVisible(help));

    // Panel 1 is the one panel here that holds the [[999|nowhere]] link.
    display(1);
    ASSERT_TRUE(TestHelpFollowLink(help, 999));
    // A link that fails leaves the current panel in place. The first test-helper call still
    // returns true because the link exists on the panel.
    EXPECT_EQ(TestHelpQueryPanel(help), 1u);
    EXPECT_EQ(heard.errors, std::vector<ULONG>(4, HMERR_PANEL_NOT_FOUND));
}

// TestHelpFollowLink returns false for a link the current panel does not have. F1 inside the help
// window opens using help, and Esc steps back like Back does.
TEST_F(HelpTest, LinksBackAndIndexNavigate) {
    display(1);
    EXPECT_FALSE(TestHelpBack(help));
    ASSERT_TRUE(TestHelpFollowLink(help, 231));
    EXPECT_EQ(TestHelpQueryPanel(help), 231u);
    EXPECT_FALSE(TestHelpFollowLink(help, 232));  // not on this panel
    ASSERT_TRUE(TestHelpFollowLink(help, 1));
    TestHelpShowIndex(help);
    EXPECT_EQ(TestHelpQueryView(help), TEST_HELP_INDEX);
    TestHelpKey(help, TEST_KEY_F1);
    EXPECT_EQ(TestHelpQueryView(help), TEST_HELP_USING);

    // Back retraces every step: using help, index, 1, 231, 1.
    TestHelpKey(help, TEST_KEY_ESCAPE);
    EXPECT_EQ(TestHelpQueryView(help), TEST_HELP_INDEX);
    ASSERT_TRUE(TestHelpBack(help));
    EXPECT_EQ(TestHelpQueryPanel(help), 1u);
    ASSERT_TRUE(TestHelpBack(help));
    EXPECT_EQ(TestHelpQueryPanel(help), 231u);
    ASSERT_TRUE(TestHelpBack(help));
    EXPECT_EQ(TestHelpQueryPanel(help), 1u);
    EXPECT_FALSE(TestHelpBack(help));
    // Esc with nothing to go back to closes the window.
    TestHelpKey(help, TEST_KEY_ESCAPE);
    EXPECT_FALSE(TestHelpIsVisible(help));

    // Reopened, the window starts a fresh history.
    display(231);
    EXPECT_FALSE(TestHelpBack(help));
    TestHelpClose(help);
    EXPECT_EQ(TestHelpQueryView(help), TEST_HELP_HIDDEN);
}

// TestHelpRequestFromDialog asks for help on control 42 of the given dialog, either through its
// help button or through F1 on the control. The panels are the extended panels of MAIN_ROWS.
TEST_F(HelpTest, DialogsOwnedByTheFrameGetTheirExtendedHelp) {
    struct Case {
        USHORT dialog;
        bool button;
        bool served;
        ULONG panel;
    };
    const Case cases[] = {
        {300, true, true, 220}, {300, false, true, 220}, {200, true, true, 233},
        {100, false, true, 210}, {999, true, false, 0},  // a dialog the table does not know
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        TestHelpClose(help);
        heard = {};
        EXPECT_EQ(TestHelpRequestFromDialog(client, c.dialog, 42, c.button), c.served);
        EXPECT_EQ(TestHelpQueryPanel(help), c.panel);
        // F1 on a control is first offered to the program as an unknown item.
        if (c.served && !c.button) {
            ASSERT_EQ(heard.subitemsNotFound.size(), 1u);
            EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMP(heard.subitemsNotFound[0].first)), HLPM_WINDOW);
            EXPECT_EQ(SHORT1FROMMP(heard.subitemsNotFound[0].second), c.dialog);
            EXPECT_EQ(SHORT2FROMMP(heard.subitemsNotFound[0].second), 42);
        }
    }
}

TEST_F(HelpTest, WithoutAnAssociatedInstanceHelpRequestsAreIgnored) {
    // Association accepts only frames. NULLHANDLE then detaches the frame, after which F1, the
    // index command and dialog requests all go unserved.
    EXPECT_FALSE(WinAssociateHelpInstance(help, client));  // only frames
    ASSERT_TRUE(WinAssociateHelpInstance(NULLHANDLE, frame));
    pressF1();
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_HELPINDEX), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    EXPECT_FALSE(TestHelpRequestFromDialog(client, 300, 42, true));
    EXPECT_FALSE(TestHelpIsVisible(help));

    // A destroyed instance serves nothing, and its handle is no longer valid.
    ASSERT_TRUE(WinAssociateHelpInstance(help, frame));
    display(1);
    ASSERT_TRUE(WinDestroyHelpInstance(help));
    pressF1();
    EXPECT_FALSE(WinDestroyHelpInstance(help));
    EXPECT_FALSE(WinAssociateHelpInstance(help, frame));
    // A dead handle also answers 0, the same as success, so the visibility check after it is what
    // shows that nothing opened.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(help, HM_DISPLAY_HELP, MPVOID, MPVOID)), 0u);
    EXPECT_FALSE(TestHelpIsVisible(help));
    EXPECT_TRUE(heard.errors.empty());
    // TearDown then passes NULLHANDLE instead of the handle already destroyed.
    help = NULLHANDLE;
}

// The second instance is never associated with a frame; it is driven only by messages sent
// straight to it. The fixture's instance keeps the numbers hidden.
TEST_F(HelpTest, PanelNumbersShowOnlyWhenAsked) {
    HELPINIT init = helpInit(LIBRARY);
    init.fShowPanelId = CMIC_SHOW_PANEL_ID;
    HWND numbered = WinCreateHelpInstance(hab, &init);
    ASSERT_NE(numbered, NULLHANDLE);
    WinSendMsg(numbered, HM_DISPLAY_HELP, MPFROMLONG(232), MPFROMSHORT(HM_RESOURCEID));
    EXPECT_NE(TestHelpQueryText(numbered).find("232"), std::string::npos);
    display(232);
    EXPECT_EQ(TestHelpQueryText(help).find("232"), std::string::npos);
    WinDestroyHelpInstance(numbered);
}

// No frame is created; these tests only create instances and read the return code. HelpFolder's
// DEZORIR_HELP_PATH stays in force unless a test changes it.
class HelpCreationTest : public ::testing::Test {
protected:
    void SetUp() override { hab = WinInitialize(0); }

    // Creates an instance from a library written for the case; the handle, or
    // NULLHANDLE with the return code.
    HWND create(const std::string& bytes, ULONG* code) {
        // Every case overwrites the same case.hlp, so only the bytes of the current case are read.
        writeFile(helpDir / "case.hlp", bytes);
        HELPINIT init = helpInit("case.hlp");
        // A nonzero preset ensures that a return code of 0 was written by the help manager rather
        // than left over.
        init.ulReturnCode = 0xDEAD;
        HWND instance = WinCreateHelpInstance(hab, &init);
        *code = init.ulReturnCode;
        return instance;
    }

    // Creates an instance of the named library and keeps what the help manager
    // says on stderr meanwhile.
    HWND createSaying(const char* name, ULONG* code, std::string* said) {
        // CaptureStderr is a gtest internal; everything the help manager writes to stderr during
        // creation goes into said.
        HELPINIT init = helpInit(name);
        ::testing::internal::CaptureStderr();
        HWND instance = WinCreateHelpInstance(hab, &init);
        *said = ::testing::internal::GetCapturedStderr();
        *code = init.ulReturnCode;
        return instance;
    }

    HAB hab = NULLHANDLE;
};

// Each case must yield NULLHANDLE with HMERR_HELP_LIBRARY_FORMAT, never a partial library.
TEST_F(HelpCreationTest, BrokenLibrariesAreRefused) {
    const std::string header = "@help-library 1\n";
    const std::string panel = "@panel 1 First\nSome text.\n";
    std::string garbage;
    // A fixed seed makes the garbage the same on every run. Each byte is the state shifted right
    // by 16 and truncated to char.
    unsigned seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage += static_cast<char>(seed >> 16);
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The NUL case is built with a length of 7 because a literal ends at its first NUL. The number
    // cases bracket the accepted range: 0 and 65536 are refused, as are digits that overflow. The
    // last case is 5 MiB of newlines.
    const Case cases[] = {
        {"empty", ""},
        {"binary garbage", garbage},
        {"garbage after a good header", header + garbage},
        {"plain text", "Just some text.\n"},
        {"other version", "@help-library 2\n" + panel + "@end\n"},
        {"no panels", header + "@end\n"},
        {"not UTF-8", header + "@panel 1 Caf\xC3\n" + "Text.\n@end\n"},
        {"overlong UTF-8", header + "@panel 1 A\n\xC0\xAF\n@end\n"},
        {"NUL byte", header + panel + std::string("Te\0xt.\n", 7) + "@end\n"},
        {"lone carriage return", header + "@panel 1 A\nTe\rxt.\n@end\n"},
        {"truncated: no end", header + panel},
        {"truncated: inside a link", header + "@panel 1 A\nSee [[23"},
        {"truncated: inside a panel line", header + panel + "@panel 2"},
        {"truncated: inside a character", header + "@panel 1 A\nCaf\xC3"},
        {"duplicate numbers", header + panel + panel + "@end\n"},
        {"panel without number", header + "@panel First\nText.\n@end\n"},
        {"panel without title", header + "@panel 5\nText.\n@end\n"},
        {"panel without text", header + "@panel 5 Empty\n@panel 6 Full\nText.\n@end\n"},
        {"list item without text", header + "@panel 5 Empty\n- \n@end\n"},
        {"number 0", header + "@panel 0 Zero\nText.\n@end\n"},
        {"number 65536", header + "@panel 65536 Big\nText.\n@end\n"},
        {"huge number", header + "@panel 99999999999999999999999999 Huge\nText.\n@end\n"},
        {"negative number", header + "@panel -5 Minus\nText.\n@end\n"},
        {"very long line", header + "@panel 1 A\n" + std::string(100000, 'a') + "\n@end\n"},
        {"very long title", header + "@panel 1 " + std::string(300, 't') + "\nText.\n@end\n"},
        {"text outside a panel", header + "Loose text.\n" + panel + "@end\n"},
        {"unknown directive", header + panel + "@panels 2 B\nText.\n@end\n"},
        {"link without bar", header + "@panel 1 A\nSee [[1]].\n@end\n"},
        {"link without text", header + "@panel 1 A\nSee [[1| ]].\n@end\n"},
        {"link to a non-number", header + "@panel 1 A\nSee [[x1|here]].\n@end\n"},
        {"link to a huge number", header + "@panel 1 A\nSee [[123456789|here]].\n@end\n"},
        {"link inside a link", header + "@panel 1 A\nSee [[1|a [[1|b]] c]].\n@end\n"},
        {"text after end", header + panel + "@end\nMore.\n"},
        {"larger than the limit", header + "@panel 1 A\n" + std::string(5u << 20, '\n') + "Text.\n@end\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ULONG code = 0;
        HWND instance = create(c.bytes, &code);
        EXPECT_EQ(instance, NULLHANDLE);
        EXPECT_EQ(code, ULONG{HMERR_HELP_LIBRARY_FORMAT});
        // Destroying a wrongly accepted instance keeps it from lingering into later cases.
        if (instance) WinDestroyHelpInstance(instance);
    }
}

// Each variant must load with code 0, and panel 1 must contain the expected text. The
// byte-order-mark case also ends without a final newline. A link to a missing panel loads fine; it
// is reported only when followed.
TEST_F(HelpCreationTest, WellFormedVariantsAreAccepted) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;  // in the text of panel 1
    };
    const Case cases[] = {
        {"CRLF line ends", "@help-library 1\r\n@panel 1 A\r\nOne\r\ntwo.\r\n@end\r\n", "One two."},
        {"byte order mark and non-ASCII", "\xEF\xBB\xBF@help-library 1\n@panel 1 Zoom \xE2\x86\x92 In\nText.\n@end",
         "Zoom \xE2\x86\x92 In"},
        {"link to a missing panel", "@help-library 1\n@panel 1 A\nSee [[77|there]].\n@end\n", "See there."},
        {"list items with continuation lines",
         "@help-library 1\n# comment\n@panel 1 A\n\n- first\n  item\n- second\n\t\n@index Term\n@end\n\n# done\n",
         "first item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ULONG code = 0xDEAD;
        HWND instance = create(c.bytes, &code);
        ASSERT_NE(instance, NULLHANDLE);
        EXPECT_EQ(code, 0u);
        WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMLONG(1), MPFROMSHORT(HM_RESOURCEID));
        EXPECT_NE(TestHelpQueryText(instance).find(c.expected), std::string::npos) << TestHelpQueryText(instance);
        // Every carriage return of the CRLF input must be gone from the shown text.
        EXPECT_EQ(TestHelpQueryText(instance).find('\r'), std::string::npos);
        WinDestroyHelpInstance(instance);
    }
}

// The panels appear as 3, 1, 2, 4. "Options, Colors" and "OPTIONS, colors" fold to the same text
// and must keep panel 1 before panel 2. "options, Set K" comes before its longer variant because
// it is a prefix of it.
TEST_F(HelpCreationTest, IndexSortsWithoutRegardToCaseAndKeepsEqualTextsInPanelOrder) {
    ULONG code = 0;
    HWND instance = create("@help-library 1\n"
                           "@panel 3 options, Set K\nText.\n"
                           "@panel 1 Options, Colors\nText.\n@index Zoom\n"
                           "@panel 2 OPTIONS, colors\nText.\n@index \xC3\x84rger\n@index apple\n"
                           "@panel 4 Options, Set K and more\nText.\n"
                           "@end\n",
                           &code);
    ASSERT_NE(instance, NULLHANDLE);
    WinSendMsg(instance, HM_HELP_INDEX, MPVOID, MPVOID);
    // Folded, the "A" with diaeresis comes after every ASCII letter.
    EXPECT_EQ(TestHelpQueryText(instance),
              "Index\napple\nOptions, Colors\nOPTIONS, colors\noptions, Set K\nOptions, Set K and more\nZoom\n"
              "\xC3\x84rger");
    // Following 4 from the index shows that entries stay linked to their panels after sorting.
    ASSERT_TRUE(TestHelpFollowLink(instance, 4));
    EXPECT_EQ(TestHelpQueryPanel(instance), 4u);
    WinDestroyHelpInstance(instance);
}

TEST_F(HelpCreationTest, LibraryNameMustBeAPlainFileNameInASearchFolder) {
    // A folder with a library's name counts as not found, the same as a missing file.
    fs::create_directory(helpDir / "folder.hlp");
    // This absolute path leads to a valid library, so its refusal comes from the form of the name,
    // not from absence.
    const std::string absolute = (helpDir / LIBRARY).string();
    struct Case {
        const char* name;
        ULONG code;
    };
    const Case cases[] = {
        {"no-such-library.hlp", HMERR_NO_HELP_LIBRARY},
        {"folder.hlp", HMERR_NO_HELP_LIBRARY},
        {absolute.c_str(), HMERR_INVALID_LIBRARY_NAME},
        {"../help-test.hlp", HMERR_INVALID_LIBRARY_NAME},
        {"sub/help-test.hlp", HMERR_INVALID_LIBRARY_NAME},
        {"", HMERR_INVALID_LIBRARY_NAME},
        {nullptr, HMERR_INVALID_LIBRARY_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        HELPINIT init = helpInit(c.name);
        EXPECT_EQ(WinCreateHelpInstance(hab, &init), NULLHANDLE);
        EXPECT_EQ(init.ulReturnCode, c.code);
    }
}

// Nothing but a regular file is read: a FIFO or a device of the library's name
// would never end or never answer. Each is passed over, and one line on stderr
// says where the help manager looked and why it used nothing.
TEST_F(HelpCreationTest, OnlyARegularFileIsReadAndNothingElseWaitedOn) {
    // A FIFO, a symlink to a character device, and a folder, each bearing a library name.
    ASSERT_EQ(mkfifo((helpDir / "fifo.hlp").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", helpDir / "zero.hlp");
    fs::create_directory(helpDir / "dir.hlp");
    // The executable's folder is read through /proc/self/exe, a Linux path. It and
    // ../share/dezorir beside it are the other places the stderr line must name.
    const std::string executableDir = fs::read_symlink("/proc/self/exe").parent_path().string();
    struct Case {
        const char* name;
        const char* why;
    };
    const Case cases[] = {{"fifo.hlp", "a FIFO"}, {"zero.hlp", "a character device"}, {"dir.hlp", "a folder"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ULONG code = 0;
        std::string said;
        EXPECT_EQ(createSaying(c.name, &code, &said), NULLHANDLE);
        EXPECT_EQ(code, ULONG{HMERR_NO_HELP_LIBRARY});
        // Exactly one newline: all three places are reported on one line.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        for (const std::string& place :
             {(helpDir / c.name).string() + ": " + c.why + ", not a regular file",
              executableDir + "/" + c.name + ": not found", executableDir + "/../share/dezorir/" + c.name + ": not found"})
            EXPECT_NE(said.find(place), std::string::npos) << place << " in " << said;
    }
}

// A regular file that never ends (the kernel's log as root; a stalled network
// file does the same) is refused at once instead of holding up the start-up.
TEST_F(HelpCreationTest, AFileThatNeverEndsIsRefusedWithoutWaiting) {
    // The test runs only where /proc/kmsg is a regular file this process may read; otherwise it is
    // skipped.
    struct stat info {};
    if (stat("/proc/kmsg", &info) != 0 || !S_ISREG(info.st_mode) || access("/proc/kmsg", R_OK) != 0)
        GTEST_SKIP() << "needs a readable /proc/kmsg";
    fs::create_symlink("/proc/kmsg", helpDir / "kmsg.hlp");
    ULONG code = 0;
    std::string said;
    EXPECT_EQ(createSaying("kmsg.hlp", &code, &said), NULLHANDLE);
    // Unlike the FIFO, this file is a regular one that gets opened, so the code is a format error
    // rather than not-found.
    EXPECT_EQ(code, ULONG{HMERR_HELP_LIBRARY_FORMAT});
    EXPECT_NE(said.find((helpDir / "kmsg.hlp").string() + ": refused"), std::string::npos) << said;
}

// Each value of DEZORIR_HELP_PATH makes its folder unusable, and the stderr line must say why and
// still list the other places.
TEST_F(HelpCreationTest, AnUnusableHelpPathIsNamedWithTheReason) {
    struct Case {
        const char* value;  // null: not set
        const char* why;
    };
    const Case cases[] = {
        {"/tmp/caf\xE9", "DEZORIR_HELP_PATH is not valid UTF-8"},
        {"", "DEZORIR_HELP_PATH is empty"},
        {nullptr, "DEZORIR_HELP_PATH is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.value) setenv("DEZORIR_HELP_PATH", c.value, 1);
        else unsetenv("DEZORIR_HELP_PATH");
        ULONG code = 0;
        std::string said;
        EXPECT_EQ(createSaying(LIBRARY, &code, &said), NULLHANDLE);
        EXPECT_EQ(code, ULONG{HMERR_NO_HELP_LIBRARY});
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
        EXPECT_NE(said.find("help-test.hlp: not found"), std::string::npos) << said;
    }
    // HelpFolder set the variable only once for the whole run, so it is restored here for the
    // tests that follow.
    setenv("DEZORIR_HELP_PATH", helpDir.c_str(), 1);
}

// SHIPPED_HELP_LIBRARY is a path the build supplies. A missing file reads as empty text, and
// EXPECT, not ASSERT, lets the function still return what was parsed.
HelpLibrary shippedLibrary() {
    std::ifstream in(SHIPPED_HELP_LIBRARY, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HelpParseResult parsed = parseHelpLibrary(text);
    EXPECT_TRUE(parsed.ok) << SHIPPED_HELP_LIBRARY << ": " << parsed.error;
    return std::move(parsed.library);
}

// A panel's text as one string, links as their text.
std::string plainText(const HelpPanel& panel) {
    std::string text;
    for (const HelpBlock& block : panel.blocks) {
        for (const HelpSpan& span : block.spans) text += span.text;
        text += '\n';
    }
    return text;
}

// The library the program ships has a panel for every row of the program's
// help tables, for the keys help the main window names, and for every link.
TEST(ShippedHelpLibrary, HasEveryPanelTheHelpTablesAndItsLinksName) {
    // Panel 400 is the keys-help answer the main window gives; it is named here by hand because no
    // table holds it.
    const HelpLibrary library = shippedLibrary();
    std::vector<std::pair<std::string, USHORT>> named{{"keys help", 400}};
    for (const HelpTableResource& table : MAIN_HELP_TABLES) {
        for (const HelpTableRow& row : table.rows)
            named.emplace_back("window " + std::to_string(row.windowId), row.extendedPanel);
        for (const HelpSubtableRow& item : table.items)
            named.emplace_back("subtable " + std::to_string(table.id) + " item " + std::to_string(item.itemId),
                               item.panel);
    }
    for (const HelpPanel& panel : library.panels)
        for (const HelpBlock& block : panel.blocks)
            for (const HelpSpan& span : block.spans)
                if (span.link) named.emplace_back("a link of panel " + std::to_string(panel.number), span.link);
    ASSERT_FALSE(library.panels.empty());
    // find returns nullptr for a number the library lacks. The message says which table row or
    // link named that number.
    for (const auto& [what, panel] : named) EXPECT_NE(library.find(panel), nullptr) << what << " names panel " << panel;
}

// A link whose text is the title of a panel leads to that panel: two panels
// added apart once took one number, and the links of the one renumbered
// still led to the other.
TEST(ShippedHelpLibrary, ALinkNamedAfterAPanelLeadsToIt) {
    const HelpLibrary library = shippedLibrary();
    // Drops one trailing "..." and lowercases ASCII. The unsigned char cast keeps tolower defined
    // for bytes above 127.
    const auto bare = [](std::string text) {
        if (text.ends_with("...")) text.resize(text.size() - 3);
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::map<std::string, USHORT> titled;
    // emplace keeps the first panel when two titles are equal once bared.
    for (const HelpPanel& panel : library.panels) titled.emplace(bare(panel.title), panel.number);
    for (const HelpPanel& panel : library.panels)
        for (const HelpBlock& block : panel.blocks)
            for (const HelpSpan& span : block.spans) {
                // Only a link whose text equals some panel's bare title is checked; other links
                // pass unexamined.
                const auto found = span.link ? titled.find(bare(span.text)) : titled.end();
                if (found != titled.end()) {
                    EXPECT_EQ(span.link, found->second) << "panel " << panel.number << " links \"" << span.text
                                                        << "\" to panel " << span.link;
                }
            }
}

// A menu item as a person reads it: the text without its mnemonic mark, and
// the key hint of the second column.
struct MenuEntry {
    // The menu item's command id.
    USHORT id;
    std::string name;
    std::string hint;
};

// Trims only spaces. For example, "  Stop  " gives "Stop", and text of spaces alone gives an empty
// string.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Separators are skipped and "~" marks removed. Text after a tab becomes the hint; with no tab,
// substr takes the whole text as the name and the hint stays empty.
std::vector<MenuEntry> menuEntries(std::span<const MenuItemResource> items) {
    std::vector<MenuEntry> entries;
    for (const MenuItemResource& item : items) {
        if (item.style & MIS_SEPARATOR) continue;
        std::string text = item.text;
        std::erase(text, '~');
        const size_t tab = text.find('\t');
        entries.push_back({item.id, trimmed(text.substr(0, tab)),
                           tab == std::string::npos ? std::string() : trimmed(text.substr(tab + 1))});
    }
    return entries;
}

// The panel the help table gives a menu item, 0 for none.
USHORT menuItemPanel(USHORT id) {
    // Returns the first match over all tables.
    for (const HelpTableResource& table : MAIN_HELP_TABLES)
        for (const HelpSubtableRow& row : table.items)
            if (row.itemId == id) return row.panel;
    return 0;
}

// The hint as the key is typed: a character whose every accelerator asks for
// Shift (the < of Zoom In) needs Shift, which its hint leaves out.
std::string keyAsTyped(const MenuEntry& entry) {
    // Shift+ is added only when at least one accelerator has this command and none of them lacks
    // AF_SHIFT. A command with no accelerators keeps its hint unchanged.
    bool any = false, unshifted = false;
    for (const ACCEL& accel : MAIN_ACCEL_TABLES[0].entries) {
        if (accel.cmd != entry.id) continue;
        any = true;
        unshifted = unshifted || !(accel.fs & AF_SHIFT);
    }
    return any && !unshifted ? "Shift+" + entry.hint : entry.hint;
}

// Same joining as plainText, but for one block and without the newline.
std::string blockText(const HelpBlock& block) {
    std::string text;
    for (const HelpSpan& span : block.spans) text += span.text;
    return text;
}

// Each menu's panel lists every item of its menu, in menu order, as a link to
// the item's own panel, with the key as it is typed: "- [[301|Stop!]] (Esc): ...".
TEST(ShippedHelpLibrary, MenuPanelsListEveryItemWithItsKeyAndPanel) {
    // Each top-level item whose own id has a panel must have a menu panel listing its submenu's
    // items.
    const HelpLibrary library = shippedLibrary();
    for (const MenuItemResource& menu : MAIN_MENUS[0].items) {
        const USHORT panelNumber = menuItemPanel(menu.id);
        if (panelNumber == 0) continue;  // the Help menu has no panel of its own
        const HelpPanel* panel = library.find(panelNumber);
        ASSERT_NE(panel, nullptr) << panelNumber;
        std::vector<std::string> expected, listed;
        for (const MenuEntry& item : menuEntries(menu.submenu)) {
            const std::string key = keyAsTyped(item);
            expected.push_back(item.name + (key.empty() ? "" : " (" + key + ")") + " -> panel " +
                               std::to_string(menuItemPanel(item.id)));
        }
        for (const HelpBlock& block : panel->blocks) {
            // Only list items that begin with a link and have text after it count; other blocks of
            // the panel are ignored.
            if (block.kind != HelpBlock::ListItem || block.spans.size() < 2 || !block.spans[0].link) continue;
            // After the link: " (Key): what it does", or ": ..." for an item without a key.
            const std::string& after = block.spans[1].text;
            // If no ")" follows, find returns npos, and npos + 1 wraps to 0, giving an empty key.
            const std::string key = after.starts_with(" (") ? after.substr(0, after.find(')') + 1) : "";
            listed.push_back(block.spans[0].text + key + " -> panel " + std::to_string(block.spans[0].link));
        }
        EXPECT_EQ(listed, expected) << "panel " << panelNumber;
    }
}

// General help names the items of every menu, in menu order, without the
// marks of their texts ("!", "...") and with notes in parentheses.
TEST(ShippedHelpLibrary, GeneralHelpNamesEveryMenuItem) {
    // Panel 1 must hold exactly one list line per menu, of the form "Title: names".
    const HelpLibrary library = shippedLibrary();
    const HelpPanel* general = library.find(1);
    ASSERT_NE(general, nullptr);
    for (const MenuItemResource& menu : MAIN_MENUS[0].items) {
        std::string title = menu.text;
        std::erase(title, '~');
        std::vector<std::string> expected, named;
        for (MenuEntry& item : menuEntries(menu.submenu)) {
            // Each mark is cut once from the end, so a name ending in "!" or "..." is compared
            // bare.
            for (const std::string mark : {"!", "..."})
                if (item.name.ends_with(mark)) item.name.resize(item.name.size() - mark.size());
            expected.push_back(item.name);
        }
        int lines = 0;
        for (const HelpBlock& block : general->blocks) {
            std::string text = blockText(block);
            if (block.kind != HelpBlock::ListItem || !text.starts_with(title + ": ")) continue;
            ++lines;
            text = text.substr(title.size() + 2);
            // Each " (note)" is erased along with its leading space. If a ")" is missing, the rest
            // of the line is erased.
            for (size_t open; (open = text.find(" (")) != std::string::npos;)
                text.erase(open, text.find(')', open) + 1 - open);
            if (text.ends_with(".")) text.pop_back();
            // "A, B and C" or "A, B, and C": the names end at the first separator found.
            for (size_t start = 0;;) {
                size_t end = std::string::npos, next = std::string::npos;
                for (const std::string separator : {", and ", ", ", " and "}) {
                    const size_t at = text.find(separator, start);
                    if (at < end) end = at, next = at + separator.size();
                }
                named.push_back(text.substr(start, end - start));
                if (end == std::string::npos) break;
                start = next;
            }
        }
        EXPECT_EQ(lines, 1) << "General help's lines on the " << title << " menu";
        EXPECT_EQ(named, expected) << "the " << title << " menu";
    }
}

// "Things to try" at the last curves, run as the panel tells: from J = 2.0,
// theta = 1.6, K = 0.97 keeps every iterate between the curves, while at 0.98
// the orbit slips out after some tens of millions of steps.
TEST(ShippedHelpLibrary, TheLastCurvesExperimentShowsWhatThePanelSays) {
    // The text claims are checked first, so a reworded panel fails here before the numbers are
    // run.
    const HelpLibrary library = shippedLibrary();
    const HelpPanel* panel = library.find(520);
    ASSERT_NE(panel, nullptr);
    const std::string text = plainText(*panel);
    for (const char* claim : {"J = 2.0, θ = 1.6", "(J 1.98 to 4.3)", "some tens of millions of steps"})
        EXPECT_NE(text.find(claim), std::string::npos) << claim;

    cleanVectorState();
    const OrbitPoint start{2.0, 1.6};
    OrbitPoint p = start;
    double lowest = p.j;
    double highest = p.j;
    // At K = 0.97, all 20 million iterates must keep J within the range the panel quotes, 1.98 to
    // 4.3.
    for (long n = 0; n < 20'000'000; ++n) {
        p = stepStandardMap(p, 0.97);
        lowest = std::min(lowest, p.j);
        highest = std::max(highest, p.j);
    }
    EXPECT_GE(lowest, 1.98);
    EXPECT_LE(highest, 4.3);

    p = start;
    long out = -1;
    // out is the first step at which J leaves a band slightly wider than the panel's range. It
    // stays −1 if the orbit never leaves within 100 million steps, which fails the first check
    // below.
    for (long n = 1; n <= 100'000'000 && out < 0; ++n) {
        p = stepStandardMap(p, 0.98);
        if (p.j < 1.9 || p.j > 4.4) out = n;
    }
    // These two bounds are "some tens of millions" in numbers.
    EXPECT_GE(out, 10'000'000);
    EXPECT_LT(out, 100'000'000);
}

TEST_F(HelpCreationTest, LibraryIsFoundBesideTheExecutableAndInTheInstallTree) {
    // shareExisted records whether ../share was already there, so that only a share tree this test
    // made is removed.
    const fs::path executableDir = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path shareDir = executableDir / ".." / "share" / "dezorir";
    const bool shareExisted = fs::exists(executableDir / ".." / "share");
    // With the variable unset, only the places relative to the executable remain to search.
    unsetenv("DEZORIR_HELP_PATH");
    // The file is removed after each pass, so the share case cannot be served by a copy left
    // beside the executable.
    for (const fs::path& folder : {executableDir, shareDir}) {
        SCOPED_TRACE(folder.string());
        fs::create_directories(folder);
        writeFile(folder / "help-search-test.hlp", LIBRARY_TEXT);
        HELPINIT init = helpInit("help-search-test.hlp");
        HWND instance = WinCreateHelpInstance(hab, &init);
        EXPECT_NE(instance, NULLHANDLE);
        EXPECT_EQ(init.ulReturnCode, 0u);
        WinDestroyHelpInstance(instance);
        fs::remove(folder / "help-search-test.hlp");
    }
    if (!shareExisted) fs::remove_all(executableDir / ".." / "share");
    setenv("DEZORIR_HELP_PATH", helpDir.c_str(), 1);
}

// A table id that is missing, a table whose subtable is missing, and a subtable used as a table
// all give HMERR_NO_HELP_TABLE. A pointer that is no table id, and a cb 4 bytes short, give
// HMERR_INVALID_PARAMETERS.
TEST_F(HelpCreationTest, HelpTableMustExistWithItsSubtables) {
    struct Case {
        PHELPTABLE table;
        ULONG cb;
        ULONG code;
    };
    const Case cases[] = {
        {PHELPTABLE_FROM_ID(4242), sizeof(HELPINIT), HMERR_NO_HELP_TABLE},  // no such table
        {PHELPTABLE_FROM_ID(2000), sizeof(HELPINIT), HMERR_NO_HELP_TABLE},  // its subtable is missing
        {PHELPTABLE_FROM_ID(3000), sizeof(HELPINIT), HMERR_NO_HELP_TABLE},  // a subtable, not a table
        {reinterpret_cast<PHELPTABLE>(uintptr_t{0x1234}), sizeof(HELPINIT), HMERR_INVALID_PARAMETERS},
        {PHELPTABLE_FROM_ID(1000), sizeof(HELPINIT) - 4, HMERR_INVALID_PARAMETERS},
    };
    for (const Case& c : cases) {
        HELPINIT init = helpInit(LIBRARY, c.table);
        init.cb = c.cb;
        EXPECT_EQ(WinCreateHelpInstance(hab, &init), NULLHANDLE);
        EXPECT_EQ(init.ulReturnCode, c.code);
    }
    // With no HELPINIT there is no return code to read; only the null handle is checked.
    EXPECT_EQ(WinCreateHelpInstance(hab, nullptr), NULLHANDLE);
}

}  // namespace
