// Menu 1 of the main window: its items as the resource gives them, the items
// a person reaches in the real menu bar by arrows and by mnemonics, and which
// items are enabled in each state of the viewer.
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pmdialog.h"
#include "platform/resources.h"
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

// One row per menu item in menu order, each submenu's items after its entry
// on the action bar; parent 0 is the action bar.
struct MenuRow {
    USHORT parent;
    USHORT id;
    std::string text;  // empty for a separator
    USHORT style;
    USHORT attribute;
    bool operator==(const MenuRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MenuRow& r) {
    std::string text;
    for (char c : r.text) text += c == '\t' ? std::string("\\t") : std::string(1, c);
    return out << "{parent " << r.parent << ", id " << r.id << ", \"" << text << "\", style 0x" << std::hex
               << r.style << ", attribute 0x" << r.attribute << std::dec << "}";
}

void flatten(USHORT parent, std::span<const MenuItemResource> items, std::vector<MenuRow>& rows) {
    for (const MenuItemResource& item : items) {
        rows.push_back({parent, item.id, item.text ? item.text : "", item.style, item.attribute});
        flatten(item.id, item.submenu, rows);
    }
}

TEST(MainMenu, HoldsEveryItemWithItsTextStyleAndAttributeInMenuOrder) {
    const MenuResource* menu = nullptr;
    for (const MenuResource& m : PROGRAM_MODULE.menus)
        if (m.id == ID_MAINWINDOW) menu = &m;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->codepage, 437);

    constexpr USHORT BAR = MIS_TEXT | MIS_SUBMENU;
    const MenuRow separator{0, 0xFFFF, "", MIS_SEPARATOR, MIA_DISABLED};
    auto in = [](USHORT parent, MenuRow row) {
        row.parent = parent;
        return row;
    };
    const std::vector<MenuRow> expected = {
        {0, 10, "~Control", BAR, 0},
        {10, 12, "S~top! \tEsc", MIS_TEXT, 0},
        {10, 14, "~Clear Screen \tAlt+C", MIS_TEXT, 0},
        {10, 17, "Save ~Picture... \tCtrl+S", MIS_TEXT, 0},
        {10, 18, "~Open Picture... \tCtrl+O", MIS_TEXT, 0},
        {10, 16, "~Start Orbit at...", MIS_TEXT, 0},
        {10, 19, "Orbit ~Info... \tI", MIS_TEXT, 0},
        {10, 11, "E~xport Orbit...", MIS_TEXT, 0},
        in(10, separator),
        {10, 15, "~Exit \tAlt+X", MIS_TEXT, 0},
        {0, 20, "~Options", BAR, 0},
        {20, 21, "~Colors... \tC", MIS_TEXT, 0},
        {20, 22, "Set ~K... \tK", MIS_TEXT, 0},
        {20, 23, "Set K E~xactly...", MIS_TEXT, 0},
        {20, 24, "~Portrait...\tP", MIS_TEXT, 0},
        {20, 27, "C~haos Map... \tH", MIS_TEXT, 0},
        {20, 26, "~Wrap J \tW", MIS_TEXT, 0},
        {20, 28, "Keep ~Orbits", MIS_TEXT, 0},
        {20, 29, "Periodic Or~bits... \tB", MIS_TEXT, 0},
        {0, 30, "~Range", BAR, 0},
        {30, 33, "Zoom ~In \t<", MIS_TEXT, 0},
        {30, 32, "Zoom ~Out \t>", MIS_TEXT, 0},
        {30, 34, "Zoom ~Back \tBackspace", MIS_TEXT, 0},
        in(30, separator),
        {30, 31, "~Set Ranges... \tR", MIS_TEXT, 0},
        {0, 40, "~Help", BAR, 0},
        {40, 0x8014, "~General help", MIS_SYSCOMMAND, 0},
        {40, 0x8012, "~Keys help", MIS_SYSCOMMAND, 0},
        {40, 41, "~Help Usage", MIS_TEXT, 0},
        {40, 0x8013, "Help ~Index", MIS_SYSCOMMAND, 0},
        in(40, separator),
        {40, 45, "~Product Information", MIS_TEXT, 0},
    };
    std::vector<MenuRow> rows;
    flatten(0, menu->items, rows);
    EXPECT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size() && i < expected.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i;
}

// The viewer's state before an item is chosen.
enum StartState {
    ORBIT_RUNNING,  // an orbit runs in the full view
    RECTANGLE,      // a zoomed view with a zoom rectangle shown
};

// One command item of the menu bar: the submenu it is in, its place among
// the submenu's items (separators are not counted), its mnemonic, and what a
// person sees once it is chosen.
struct BarItem {
    const char* name;
    USHORT submenu;
    int place;
    char mnemonic;
    StartState start;
    const char* outcome;
};

const BarItem BAR_ITEMS[] = {
    {"Stop", IDM_CONTROL, 1, 't', ORBIT_RUNNING, "orbit stopped"},
    {"Clear Screen", IDM_CONTROL, 2, 'c', ORBIT_RUNNING, "plot cleared"},
    {"Save Picture", IDM_CONTROL, 3, 'p', ORBIT_RUNNING, "dialog 700"},
    {"Open Picture", IDM_CONTROL, 4, 'o', ORBIT_RUNNING, "file dialog"},
    {"Start Orbit at", IDM_CONTROL, 5, 's', ORBIT_RUNNING, "dialog 600"},
    {"Orbit Info", IDM_CONTROL, 6, 'i', ORBIT_RUNNING, "dialog 1100"},
    {"Export Orbit", IDM_CONTROL, 7, 'x', ORBIT_RUNNING, "file dialog"},
    {"Exit", IDM_CONTROL, 8, 'e', ORBIT_RUNNING, "quit posted"},
    {"Colors", IDM_OPTIONS, 1, 'c', ORBIT_RUNNING, "dialog 100"},
    {"Set K", IDM_OPTIONS, 2, 'k', ORBIT_RUNNING, "dialog 300"},
    {"Set K Exactly", IDM_OPTIONS, 3, 'x', ORBIT_RUNNING, "dialog 500"},
    {"Portrait", IDM_OPTIONS, 4, 'p', ORBIT_RUNNING, "dialog 900"},
    {"Chaos Map", IDM_OPTIONS, 5, 'h', ORBIT_RUNNING, "dialog 1300"},
    {"Wrap J", IDM_OPTIONS, 6, 'w', ORBIT_RUNNING, "plot cleared"},
    {"Periodic Orbits", IDM_OPTIONS, 8, 'b', ORBIT_RUNNING, "dialog 1400"},
    {"Zoom In", IDM_RANGE, 1, 'i', RECTANGLE, "zoomed in"},
    {"Zoom Out", IDM_RANGE, 2, 'o', RECTANGLE, "zoomed out"},
    {"Zoom Back", IDM_RANGE, 3, 'b', RECTANGLE, "zoomed out"},
    {"Set Ranges", IDM_RANGE, 4, 's', RECTANGLE, "dialog 200"},
    {"General help", IDM_HELP, 1, 'g', ORBIT_RUNNING, "help panel 1"},
    {"Keys help", IDM_HELP, 2, 'k', ORBIT_RUNNING, "help panel 400"},
    {"Help Usage", IDM_HELP, 3, 'h', ORBIT_RUNNING, "help on using help"},
    {"Help Index", IDM_HELP, 4, 'i', ORBIT_RUNNING, "help index"},
    {"Product Information", IDM_HELP, 5, 'p', ORBIT_RUNNING, "dialog 800"},
};

class MenuBarTest : public ViewerTest {
protected:
    // Brings the viewer into the state, from whatever the last item left.
    void prepare(StartState state) {
        TestHelpClose(viewer.helpInstance);
        TestKey(client, TEST_KEY_GREATER, TEST_SHIFT, ">");
        ASSERT_TRUE(sameRanges(viewer.ranges, ViewRanges{0, 0, TWO_PI, TWO_PI}));
        if (state == ORBIT_RUNNING) {
            orbitPel = pelOf(1.0, 2.0);
            startOrbitAt(1.0, 2.0);
        } else {
            drag(pelOf(1.0, 1.0), pelOf(4.0, 4.0));
            TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
            drag(pelOf(2.0, 2.0), pelOf(3.0, 3.0));
            ASSERT_TRUE(viewer.zoomBoxShown);
        }
    }

    // Opens the submenu and chooses the item by its place or its mnemonic,
    // with the keys a person would press, and says what came of it.
    std::string choose(const BarItem& item, bool byMnemonic) {
        prepare(item.start);
        const ViewRanges before = viewer.ranges;
        const bool wasRunning = viewer.tracer.running;
        ULONG dialogShown = 0;
        TestClearFileDialogs();
        for (ULONG id : {DLG_COLOR, DLG_RANGES, DLG_KFACTOR, DLG_ABOUT, DLG_KEXACT, DLG_STARTORBIT, DLG_PICTURESIZE,
                        DLG_PORTRAIT, DLG_ORBITINFO, DLG_PERIODIC, DLG_CHAOSMAP})
            TestOnDialog(id, [&dialogShown, id](HWND dialog) {
                dialogShown = id;
                WinDismissDlg(dialog, DID_CANCEL);
            });

        if (!TestHelpHighlightMenuItem(frame, item.submenu)) return "no submenu";
        if (byMnemonic) {
            // Qt's key code of a letter is its upper-case character.
            const char text[] = {item.mnemonic, '\0'};
            TestKey(client, std::toupper(item.mnemonic), 0, text);
        } else {
            for (int i = 0; i < item.place; ++i) TestKey(client, TEST_KEY_DOWN, 0);
            TestKey(client, TEST_KEY_RETURN, 0);
        }
        TestPumpEvents();
        TestClearDialogScripts();
        TestHelpCloseMenus();

        if (dialogShown) return "dialog " + std::to_string(dialogShown);
        if (!TestFileDialogs().empty()) return "file dialog";
        switch (TestHelpQueryView(viewer.helpInstance)) {
        case TEST_HELP_PANEL: return "help panel " + std::to_string(TestHelpQueryPanel(viewer.helpInstance));
        case TEST_HELP_INDEX: return "help index";
        case TEST_HELP_USING: return "help on using help";
        case TEST_HELP_HIDDEN: break;
        }
        if (quitPosted()) return "quit posted";
        if (!sameRanges(viewer.ranges, before))
            return sameRanges(viewer.ranges, ViewRanges{0, 0, TWO_PI, TWO_PI}) ? "zoomed out" : "zoomed in";
        if (wasRunning && !viewer.tracer.running)
            return TestQueryBitmapPel(viewer.backing.hbm, orbitPel.x, orbitPel.y) == WHITE ? "plot cleared"
                                                                                           : "orbit stopped";
        return "nothing";
    }

    // Whether a WM_QUIT waits in the queue; the messages before it are
    // dispatched.
    bool quitPosted() {
        const ULONG marker = WM_USER + 98;
        WinPostMsg(NULLHANDLE, marker, MPVOID, MPVOID);
        bool quit = false;
        QMSG qmsg;
        for (;;) {
            if (!WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
                quit = true;
                continue;
            }
            if (qmsg.msg == marker) return quit;
            WinDispatchMsg(hab, &qmsg);
        }
    }

    POINTL orbitPel{0, 0};
};

TEST_F(MenuBarTest, ArrowsReachTheItemsInMenuOrder) {
    for (const BarItem& item : BAR_ITEMS) EXPECT_EQ(choose(item, false), item.outcome) << item.name;
}

TEST_F(MenuBarTest, MnemonicsChooseTheirItems) {
    for (const BarItem& item : BAR_ITEMS) EXPECT_EQ(choose(item, true), item.outcome) << item.name;
}

// Esc in an open menu closes it and leaves the keys with the menu bar, which
// shows it by its highlighted title; the next Esc gives the keys back to the
// plot. Nothing but the highlight tells a person why keys do nothing there.
TEST_F(ViewerTest, TheBarShowsWhileItHasTheKeysAfterEscAndASecondEscGivesThemBack) {
    const HWND menu = WinWindowFromID(frame, FID_MENU);
    const RECTL help = TestQueryMenuTitleRect(frame, IDM_HELP);
    ASSERT_GT(help.xRight, help.xLeft);
    // A title is highlighted when the margin beside its text is not the bar's
    // own colour, as it stands right of the last title.
    const ULONG bar = TestQueryControlPel(menu, help.xRight + 20, (help.yBottom + help.yTop) / 2);
    const auto highlighted = [&](USHORT title) {
        const RECTL r = TestQueryMenuTitleRect(frame, title);
        return TestQueryControlPel(menu, r.xLeft + 2, (r.yBottom + r.yTop) / 2) != bar;
    };
    drag(pelOf(1.0, 1.0), pelOf(4.0, 4.0));
    ASSERT_TRUE(viewer.zoomBoxShown);
    ASSERT_TRUE(TestHelpHighlightMenuItem(frame, IDM_RANGE));

    TestKey(client, TEST_KEY_ESCAPE, 0);
    EXPECT_EQ(TestQueryFocusWindow(), menu);
    EXPECT_TRUE(highlighted(IDM_RANGE));
    EXPECT_FALSE(highlighted(IDM_OPTIONS));
    TestKey(client, TEST_KEY_RIGHT, 0);
    EXPECT_TRUE(highlighted(IDM_HELP)) << "the highlight follows the arrows";
    EXPECT_FALSE(highlighted(IDM_RANGE));

    TestKey(client, TEST_KEY_ESCAPE, 0);
    EXPECT_EQ(TestQueryFocusWindow(), client);
    for (USHORT title : {IDM_CONTROL, IDM_OPTIONS, IDM_RANGE, IDM_HELP}) EXPECT_FALSE(highlighted(title)) << title;
    TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
    EXPECT_FALSE(sameRanges(viewer.ranges, ViewRanges{0, 0, TWO_PI, TWO_PI})) << "Shift+< did not zoom in";
}

// Every item but Stop, Zoom In and Zoom Back is enabled whatever the viewer
// does; those follow the run, the rectangle and the remembered views.
TEST_F(ViewerTest, OnlyStopZoomInAndZoomBackEverChangeState) {
    // The action-bar entries, then each submenu's items.
    const USHORT alwaysEnabled[] = {
        IDM_CONTROL, IDM_OPTIONS, IDM_RANGE, IDM_HELP, IDM_CLEAR, IDM_EXIT, IDM_COLORS, IDM_SETK,
        IDM_ZOOMOUT, IDM_SETRANGES, IDM_PORTRAIT, IDM_WRAPJ, SC_HELPEXTENDED, SC_HELPKEYS, IDM_HELPUSAGE, SC_HELPINDEX,
        IDM_PRODUCTINFO,
    };
    const POINTL a = pelOf(2.0, 2.0), b = pelOf(3.0, 3.5);
    struct Step {
        const char* state;
        std::function<void()> reach;
        bool stopEnabled;
        bool zoomInEnabled;
        bool zoomBackEnabled = false;
    } steps[] = {
        {"idle", [] {}, false, false},
        {"orbit running", [&] { startOrbitAt(1.0, 2.0); }, true, false},
        {"after a stop", [&] { TestKey(client, TEST_KEY_ESCAPE, 0); }, false, false},
        {"orbit running again", [&] { startOrbitAt(4.0, 5.0); }, true, false},
        {"during a drag",
         [&] {
             TestMouse(client, TEST_PRESS, 2, a.x, a.y);
             TestMouse(client, TEST_MOVE, 2, b.x, b.y);
         },
         false, true},
        {"rectangle shown", [&] { TestMouse(client, TEST_RELEASE, 2, b.x, b.y); }, false, true},
        {"orbit started over the rectangle", [&] { startOrbitAt(1.0, 2.0); }, true, false},
        {"full view zoomed out again", [&] { TestKey(client, TEST_KEY_GREATER, TEST_SHIFT, ">"); }, false, false},
        {"zoomed in",
         [&] {
             drag(a, b);
             TestKey(client, TEST_KEY_LESS, TEST_SHIFT, "<");
         },
         false, false, true},
        {"orbit running in the zoomed view", [&] { startOrbitAt(2.5, 3.0); }, true, false, true},
        {"zoomed back", [&] { TestKey(client, TEST_KEY_BACKSPACE, 0); }, false, false, false},
    };
    for (const Step& step : steps) {
        step.reach();
        for (USHORT id : alwaysEnabled) EXPECT_FALSE(disabled(id)) << step.state << ": item " << id;
        EXPECT_EQ(!disabled(IDM_STOP), step.stopEnabled) << step.state;
        EXPECT_EQ(!disabled(IDM_ZOOMIN), step.zoomInEnabled) << step.state;
        EXPECT_EQ(!disabled(IDM_ZOOMBACK), step.zoomBackEnabled) << step.state;
    }
}

}  // namespace
}  // namespace viewer_test
