// Modal dialogs from templates, their controls and message boxes, driven by
// real Qt input on the offscreen platform through the testing interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pmclipboard.h"
#include "platform/pmwin.h"
#include "platform/testing.h"
#include "resources/module.h"

namespace {

// Template and control ids. DLG_TEST and DLG_LIST pick a template from TEST_MODULE. The others
// find controls with WinWindowFromID and appear in WM_COMMAND and WM_CONTROL reports.
enum : USHORT {
    DLG_TEST = 500,
    ID_FIELD = 501,
    ID_FIELD2 = 502,
    ID_SLIDER = 503,
    ID_GROUPBOX = 505,
    ID_RADIO_RED = 510,
    ID_RADIO_GREEN = 511,
    ID_RADIO_BLUE = 512,
    ID_RADIO_BLACK = 513,
    ID_OK = 520,
    ID_CANCEL = 521,
    ID_HELP = 522,
    ID_ICON = 530,
    ID_TITLE = 531,
    ID_LABEL = 540,
    ID_BLUE_TEXT = 541,
    ID_RIGHT_TEXT = 542,
    DLG_LIST = 600,
    ID_LIST = 601,
    ID_LIST_FIELD = 602,
    ID_LIST_OK = 603,
};

// The value that testDlgProc dismisses with on either OK button. It differs from the DID_ values
// and from every control id, so a result shows which path ended the dialog.
constexpr ULONG OK_DISMISS = 42;

// 301 increments on the primary scale give arm positions 0 to 300. The slider test shows End
// reaching 300 and a drag to 310 stopping there.
constexpr SLDCDATA sliderData{sizeof(SLDCDATA), 301, 0, 0, 0};
// White text on a grey face in a named font. The colour test reads the 0x7F7F7F face back from the
// title.
constexpr PresParamResource titleParams[] = {ppColor(PP_FOREGROUNDCOLOR, 0xFFFFFF), ppColor(PP_BACKGROUNDCOLOR, 0x7F7F7F),
                                             ppFont("12.System Proportional")};
// Each face colour below is read back as a pel by PresentationParametersColourTheControls.
constexpr PresParamResource blueText[] = {ppColor(PP_FOREGROUNDCOLOR, 0x0000FF)};
constexpr PresParamResource yellowFace[] = {ppColor(PP_BACKGROUNDCOLOR, 0xFFFF00)};
constexpr PresParamResource redFace[] = {ppColor(PP_BACKGROUNDCOLOR, 0xFF0000)};
constexpr PresParamResource greenFace[] = {ppColor(PP_BACKGROUNDCOLOR, 0x00FF00)};
constexpr PresParamResource blueFace[] = {ppColor(PP_BACKGROUNDCOLOR, 0x0000FF)};
constexpr PresParamResource blackFace[] = {ppColor(PP_BACKGROUNDCOLOR, 0x000000)};

// The entry fields' style: a tab stop with a margin, scrolling its text as it grows past the
// width.
constexpr ULONG FIELD = WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL;
// Auto radio buttons check themselves when clicked or moved to with the arrow keys, which the
// radio test relies on.
constexpr ULONG RADIO = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
// Static texts carry WS_GROUP but no WS_TABSTOP. Tabbing passes over them, as the tab-order test
// expects.
constexpr ULONG TEXT = WS_VISIBLE | WS_GROUP | SS_TEXT;

// Every control class, in the order the tests rely on for tabbing and groups.
constexpr DialogItemResource testItems[] = {
    {WC_ENTRYFIELD, "", ID_FIELD, FIELD, 50, 110, 80, 8},
    {WC_ENTRYFIELD, "", ID_FIELD2, FIELD, 150, 110, 80, 8},
    {WC_STATIC, "Field", ID_LABEL, TEXT | DT_RIGHT, 8, 111, 36, 8},
    {WC_STATIC, "Blue text", ID_BLUE_TEXT, TEXT, 8, 96, 60, 8, blueText},
    {WC_SLIDER, "K", ID_SLIDER,
     WS_VISIBLE | WS_TABSTOP | WS_GROUP | SLS_HORIZONTAL | SLS_BOTTOM | SLS_SNAPTOINCREMENT | SLS_BUTTONSLEFT |
         SLS_RIBBONSTRIP | SLS_HOMELEFT | SLS_PRIMARYSCALE1,
     8, 62, 234, 28, {}, &sliderData},
    {WC_STATIC, "Colour", ID_GROUPBOX, WS_VISIBLE | WS_GROUP | SS_GROUPBOX, 6, 22, 130, 38},
    {WC_BUTTON, "", ID_RADIO_RED, RADIO | WS_GROUP, 12, 40, 50, 10, redFace},
    {WC_BUTTON, "", ID_RADIO_GREEN, RADIO, 70, 40, 50, 10, greenFace},
    {WC_BUTTON, "", ID_RADIO_BLUE, RADIO, 12, 27, 50, 10, blueFace},
    {WC_BUTTON, "", ID_RADIO_BLACK, RADIO, 70, 27, 50, 10, blackFace},
    {WC_BUTTON, "OK", ID_OK, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT, 12, 4, 40, 14},
    {WC_BUTTON, "Cancel", ID_CANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 62, 4, 40, 14},
    {WC_BUTTON, "Help", ID_HELP, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_HELP | BS_NOPOINTERFOCUS, 112, 4, 40, 14},
    {WC_STATIC, "Centred", ID_RIGHT_TEXT, TEXT | DT_CENTER | DT_VCENTER, 150, 40, 90, 12, yellowFace},
    {WC_STATIC, "Test dialog", ID_TITLE, TEXT | DT_CENTER | DT_VCENTER, 70, 128, 110, 15, titleParams},
    {WC_STATIC, "#1", ID_ICON, WS_VISIBLE | WS_GROUP | SS_ICON, 6, 128, 20, 16},
};

// A list box between two other stops, for its keys and the focus.
constexpr DialogItemResource listItems[] = {
    {WC_ENTRYFIELD, "", ID_LIST_FIELD, FIELD, 8, 120, 80, 8},
    {WC_LISTBOX, "", ID_LIST, WS_VISIBLE | WS_TABSTOP | WS_GROUP | LS_HORZSCROLL | LS_EXTENDEDSEL, 8, 24, 160, 90},
    {WC_BUTTON, "OK", ID_LIST_OK, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT, 8, 4, 40, 14},
};

// Positions and sizes are in the template's units. The WS_GROUP flags of the items decide the
// groups that the radio and tab tests walk.
constexpr DialogTemplate testDialogs[] = {
    {DLG_TEST, "Dialog test", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU, 40, 20,
     250, 148, testItems},
    {DLG_LIST, "List test", WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU, 40, 20,
     180, 136, listItems},
};

// Only dialogs and pointers are filled in. WinDlgBox looks up a template here by id, so an unknown
// id such as 999 yields DID_ERROR.
const ResourceModule TEST_MODULE{
    .menus = {},
    .accelTables = {},
    .pointers = MAIN_POINTERS,
    .dialogs = testDialogs,
    .helpTables = {},
};

// One message as the dialog procedure received it, kept so tests can inspect its parameters after
// the dialog has closed.
struct Message {
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};
// Every message that testDlgProc saw, in order. It is cleared in SetUp, and again before each step
// whose reports a test counts.
std::vector<Message> dialogMessages;
// Message numbers that reached the owner's client window, for the test that blocks owner input
// while a dialog is open.
std::vector<ULONG> clientMessages;
// The control the dialog procedure focuses at WM_INITDLG; 0: it leaves the
// focus to the default.
USHORT initialFocus = 0;
// Set at WM_INITDLG if the first and last items of the template already exist, showing that the
// controls are created before the procedure's first look.
bool controlsExistedAtInit = false;

// Logs each message, then handles initialisation and the OK buttons. Everything else goes to
// WinDefDlgProc, which gives Esc and the close button DID_CANCEL and dismisses other commands with
// their id, as the key test expects.
MRESULT testDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
    dialogMessages.push_back({msg, mp1, mp2});
    switch (msg) {
    case WM_INITDLG:
        controlsExistedAtInit = WinWindowFromID(dialog, ID_FIELD) && WinWindowFromID(dialog, ID_ICON);
        // Returning FALSE lets the default place the focus on the first tab stop. Returning TRUE,
        // after setting the focus, tells it the procedure has done so.
        if (!initialFocus) return MRFROMLONG(FALSE);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, initialFocus));
        return MRFROMLONG(TRUE);
    case WM_COMMAND:
        // Both OK ids dismiss here with OK_DISMISS, so their WM_COMMAND never reaches the default
        // procedure.
        if (SHORT1FROMMP(mp1) == ID_OK || SHORT1FROMMP(mp1) == ID_LIST_OK) {
            WinDismissDlg(dialog, OK_DISMISS);
            return MRFROMLONG(TRUE);
        }
        break;
    default:
        break;
    }
    return WinDefDlgProc(dialog, msg, mp1, mp2);
}

// Records every message, so a test can count the clicks and paints that reached the owner.
MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    clientMessages.push_back(msg);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// WM_CONTROL notifications (control id, code) that reached the dialog.
std::vector<std::pair<USHORT, USHORT>> notifications(USHORT id) {
    // The control id is the low word of mp1 and the notification code is its high word. Only
    // reports from the given control are returned.
    std::vector<std::pair<USHORT, USHORT>> found;
    for (const Message& m : dialogMessages)
        if (m.msg == WM_CONTROL && SHORT1FROMMP(m.mp1) == id) found.emplace_back(SHORT1FROMMP(m.mp1), SHORT2FROMMP(m.mp1));
    return found;
}

// Counts the entries carrying one notification code, for example how many SLN_CHANGE reports one
// step produced.
size_t countOf(const std::vector<std::pair<USHORT, USHORT>>& list, USHORT code) {
    size_t n = 0;
    for (const auto& entry : list) n += entry.second == code;
    return n;
}

std::vector<Message> messagesOf(ULONG msg) {
    std::vector<Message> found;
    for (const Message& m : dialogMessages)
        if (m.msg == msg) found.push_back(m);
    return found;
}

// Asks for the arm's position in increments. It comes back in the low word of the result, 0 to 300
// for this slider.
LONG sliderPosition(HWND dialog) {
    return SHORT1FROMMR(WinSendDlgItemMsg(dialog, ID_SLIDER, SLM_QUERYSLIDERINFO,
                                          MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPVOID));
}

// Places the arm by message rather than by input. The slider test shows this still sends
// SLN_CHANGE if the arm moves, and nothing if it is already there.
void setSliderPosition(HWND dialog, LONG position) {
    WinSendDlgItemMsg(dialog, ID_SLIDER, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                      MPFROMLONG(position));
}

// Sent to the red button, but any button of the group answers for the whole group: the zero-based
// index of the checked button in template order, or -1 if none is checked. The cast turns the
// unsigned result into -1.
LONG checkIndex(HWND dialog) {
    return static_cast<LONG>(LONGFROMMR(WinSendDlgItemMsg(dialog, ID_RADIO_RED, BM_QUERYCHECKINDEX, MPVOID, MPVOID)));
}

// A 100-byte buffer, so longer texts come back cut. Every text these tests read is shorter.
std::string itemText(HWND dialog, USHORT id) {
    char buffer[100];
    WinQueryDlgItemText(dialog, id, sizeof buffer, buffer);
    return buffer;
}

// The id of the window that has the input focus, for comparing against the template ids.
USHORT focusId() { return WinQueryWindowUShort(TestQueryFocusWindow(), QWS_ID); }

class DialogTest : public ::testing::Test {
protected:
    // Each test gets a fresh owner frame built with TEST_MODULE. Its client window becomes the
    // owner of every dialog opened by runDialog.
    void SetUp() override {
        hab = WinInitialize(0);
        WinRegisterClass(hab, "DialogTestClient", clientProc, 0, 0);
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "DialogTestClient", "Owner", 0, &TEST_MODULE, 1, &client);
        // Events from creating the frame are handled first, so the clears below leave no leftover
        // from the frame in the logs.
        TestPumpEvents();
        // These globals are shared by all tests, so they are reset before each one. A stale
        // initialFocus would move the focus in the next dialog.
        dialogMessages.clear();
        clientMessages.clear();
        initialFocus = 0;
        controlsExistedAtInit = false;
        TestClearDialogScripts();
        TestClearMessageBoxes();
    }
    void TearDown() override {
        // Every scripted message box answer must have been used, so a test that scripts more
        // answers than boxes fails here.
        EXPECT_EQ(TestUnusedMessageBoxAnswers(), 0u);
        WinDestroyWindow(frame);
        TestPumpEvents();
    }

    // Opens the test dialog, owned by the client, and runs the script in it.
    ULONG runDialog(std::function<void(HWND)> script, PVOID createParams = nullptr) {
        // The script must be registered before WinDlgBox, which runs modally and returns only when
        // the script, or a key it sends, dismisses the dialog.
        TestOnDialog(DLG_TEST, std::move(script));
        return WinDlgBox(HWND_DESKTOP, client, testDlgProc, &TEST_MODULE, DLG_TEST, createParams);
    }

    ULONG runListDialog(std::function<void(HWND)> script) {
        TestOnDialog(DLG_LIST, std::move(script));
        return WinDlgBox(HWND_DESKTOP, client, testDlgProc, &TEST_MODULE, DLG_LIST, nullptr);
    }

    // The anchor block from WinInitialize, needed by WinIsWindow and WinGetMsg.
    HAB hab = nullptr;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

TEST_F(DialogTest, BuildsTheTemplateAndReturnsTheDismissValue) {
    // Passed as the creation parameters. WM_INITDLG must carry its address in mp2.
    int creationData = 0;
    HWND seen = NULLHANDLE;
    const ULONG result = runDialog(
        [&](HWND dialog) {
            seen = dialog;
            EXPECT_EQ(WinQueryWindow(dialog, QW_OWNER), client);
            // One control of each class, plus the icon, checked for parent, owner dialog and id.
            for (USHORT id : {ID_FIELD, ID_SLIDER, ID_RADIO_BLACK, ID_HELP, ID_ICON}) {
                HWND control = WinWindowFromID(dialog, id);
                ASSERT_NE(control, NULLHANDLE) << id;
                EXPECT_EQ(WinQueryWindow(control, QW_PARENT), dialog);
                EXPECT_EQ(WinQueryWindowUShort(control, QWS_ID), id);
            }
            TestClickControl(WinWindowFromID(dialog, ID_OK));
        },
        &creationData);

    EXPECT_EQ(result, OK_DISMISS);
    EXPECT_TRUE(controlsExistedAtInit);
    const std::vector<Message> init = messagesOf(WM_INITDLG);
    ASSERT_EQ(init.size(), 1u);
    // The creation parameters arrive unchanged as mp2 of the single WM_INITDLG.
    EXPECT_EQ(init[0].mp2, &creationData);
    const std::vector<Message> commands = messagesOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), ID_OK);
    // A click reports its source in the low word of mp2, CMDSRC_PUSHBUTTON.
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp2), CMDSRC_PUSHBUTTON);
    // WinDlgBox destroys the dialog window before it returns, so the handle seen in the script no
    // longer names a window.
    EXPECT_FALSE(WinIsWindow(hab, seen));

    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, testDlgProc, &TEST_MODULE, 999, nullptr), ULONG{DID_ERROR});
    // No person answers in a test: a dialog without a script ends at once.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, testDlgProc, &TEST_MODULE, DLG_TEST, nullptr), ULONG{DID_ERROR});
}

TEST_F(DialogTest, KeysAndTheCloseButtonEndTheDialogThroughTheDefaultProcedure) {
    struct Case {
        const char* name;
        std::function<void(HWND)> action;
        ULONG expected;
    };
    // Esc and the close button give DID_CANCEL through WinDefDlgProc. Enter in a field presses the
    // BS_DEFAULT OK button, reaching OK_DISMISS. Enter or space on Cancel sends its command, which
    // the default procedure dismisses with the id ID_CANCEL.
    const Case cases[] = {
        {"Esc in a field", [](HWND d) { TestPressKey(WinWindowFromID(d, ID_FIELD), TEST_KEY_ESCAPE); }, DID_CANCEL},
        {"Esc on the slider", [](HWND d) { TestPressKey(WinWindowFromID(d, ID_SLIDER), TEST_KEY_ESCAPE); }, DID_CANCEL},
        {"Enter in a field presses the default button", [](HWND d) { TestPressKey(WinWindowFromID(d, ID_FIELD), TEST_KEY_RETURN); },
         OK_DISMISS},
        {"Enter on a push button presses it", [](HWND d) { TestPressKey(WinWindowFromID(d, ID_CANCEL), TEST_KEY_RETURN); },
         ID_CANCEL},
        {"space on a push button presses it", [](HWND d) { TestPressKey(WinWindowFromID(d, ID_CANCEL), ' '); }, ID_CANCEL},
        {"the window's close button", [](HWND d) { TestCloseFrame(d); }, DID_CANCEL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runDialog(c.action), c.expected) << c.name;
    }
}

// Passes everything on, except that it records key reports and swallows the
// character x by not passing it on, returning FALSE as a character filter does.
PFNWP previousFieldProc = nullptr;
// Every key report that filterProc saw: the KC_ flags and the character.
std::vector<std::pair<USHORT, USHORT>> fieldKeys;  // flags, character

// Returning without calling the previous procedure keeps the character from the field. Every other
// message must still reach previousFieldProc, or the field would stop working.
MRESULT filterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CHAR) {
        const USHORT fs = SHORT1FROMMP(mp1);
        const USHORT ch = SHORT1FROMMP(mp2);
        fieldKeys.emplace_back(fs, ch);
        // Only the press of x that carries a character is swallowed. Its key-up passes on, so both
        // reports still appear in fieldKeys.
        if ((fs & KC_CHAR) && !(fs & KC_KEYUP) && ch == 'x') return MRFROMLONG(FALSE);
    }
    return previousFieldProc(hwnd, msg, mp1, mp2);
}

TEST_F(DialogTest, SubclassedFieldSeesEveryKeyReportFirstAndCanSwallowIt) {
    runDialog([](HWND dialog) {
        HWND field = WinWindowFromID(dialog, ID_FIELD);
        // WinSubclassWindow gives back the field's own procedure. It is stored before any key
        // arrives, since filterProc forwards through it.
        previousFieldProc = WinSubclassWindow(field, filterProc);
        ASSERT_NE(previousFieldProc, nullptr);
        fieldKeys.clear();

        TestTypeText(field, "1x2");
        EXPECT_EQ(itemText(dialog, ID_FIELD), "12");
        // Each character arrives as a press carrying KC_CHAR and then a key-up. The x is logged
        // even though it never reaches the field.
        const std::vector<std::pair<USHORT, USHORT>> expected = {{KC_CHAR, '1'}, {KC_KEYUP, '1'}, {KC_CHAR, 'x'},
                                                                  {KC_KEYUP, 'x'}, {KC_CHAR, '2'}, {KC_KEYUP, '2'}};
        ASSERT_EQ(fieldKeys.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            // The reports may carry more flag bits than these, such as a scan code, so only the
            // expected bit is tested, plus whether KC_KEYUP is set.
            EXPECT_TRUE(fieldKeys[i].first & expected[i].first) << i;
            EXPECT_EQ(bool(fieldKeys[i].first & KC_KEYUP), expected[i].first == KC_KEYUP) << i;
            EXPECT_EQ(fieldKeys[i].second, expected[i].second) << i;
        }
        // Pasting is a command, not typing: the filter lets it through.
        TestPasteText(field, "x9");
        EXPECT_EQ(itemText(dialog, ID_FIELD), "12x9");
        // At least one EN_CHANGE for each of '1', '2' and the paste. More than one per paste is
        // allowed.
        EXPECT_GE(countOf(notifications(ID_FIELD), EN_CHANGE), 3u);
        TestClickControl(WinWindowFromID(dialog, ID_CANCEL));
    });
}

TEST_F(DialogTest, EntryFieldTextGoesThroughTheDialogItemCallsWithinItsLimit) {
    runDialog([](HWND dialog) {
        EXPECT_TRUE(WinSetDlgItemText(dialog, ID_FIELD, "3.142"));
        EXPECT_EQ(TestQueryControlText(WinWindowFromID(dialog, ID_FIELD)), "3.142");
        char small[3];
        // The size includes the terminator, so a 3-byte buffer receives "3." and the call returns
        // 2, the characters copied.
        EXPECT_EQ(WinQueryDlgItemText(dialog, ID_FIELD, sizeof small, small), 2);
        EXPECT_STREQ(small, "3.");
        // An id with no control copies nothing but still leaves an empty string and returns 0.
        EXPECT_EQ(WinQueryDlgItemText(dialog, 999, sizeof small, small), 0);
        EXPECT_STREQ(small, "");

        // The class's default limit is 32 characters, for typing and setting alike.
        HWND field2 = WinWindowFromID(dialog, ID_FIELD2);
        // Of 40 typed characters, 32 are kept: the class's default limit.
        TestTypeText(field2, std::string(40, '7').c_str());
        EXPECT_EQ(itemText(dialog, ID_FIELD2), std::string(32, '7'));
        // With a limit of 4, setting "123456" keeps "1234". Setting text is cut in the same way as
        // typing.
        WinSendDlgItemMsg(dialog, ID_FIELD2, EM_SETTEXTLIMIT, MPFROMSHORT(4), MPVOID);
        WinSetDlgItemText(dialog, ID_FIELD2, "123456");
        EXPECT_EQ(itemText(dialog, ID_FIELD2), "1234");
        TestClickControl(WinWindowFromID(dialog, ID_CANCEL));
    });
}

TEST_F(DialogTest, SliderReportsOneChangePerMoveAndOnlyTracksWhileDragged) {
    runDialog([](HWND dialog) {
        HWND slider = WinWindowFromID(dialog, ID_SLIDER);
        // SMA_SETALLTICKS gives every tick length 4, then tick 100 alone is set to 11. The queries
        // read back 11 at tick 100 and 4 at tick 7.
        WinSendMsg(slider, SLM_SETTICKSIZE, MPFROM2SHORT(SMA_SETALLTICKS, 4), MPVOID);
        WinSendMsg(slider, SLM_SETTICKSIZE, MPFROM2SHORT(100, 11), MPVOID);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(slider, SLM_QUERYTICKSIZE, MPFROMSHORT(100), MPVOID)), 11u);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(slider, SLM_QUERYTICKSIZE, MPFROMSHORT(7), MPVOID)), 4u);
        WinSendMsg(slider, SLM_SETSCALETEXT, MPFROMSHORT(100), MPFROMP(const_cast<char*>("1.0")));
        char scale[8];
        // The low word is the tick and the high word is the buffer size, 8 bytes here, enough for
        // "1.0" and its terminator.
        WinSendMsg(slider, SLM_QUERYSCALETEXT, MPFROM2SHORT(100, sizeof scale), MPFROMP(scale));
        EXPECT_STREQ(scale, "1.0");

        struct Step {
            const char* name;
            std::function<void()> action;
            LONG position;
            size_t changes;
        };
        // Each step gives the arm's position afterwards and the number of SLN_CHANGE reports. A
        // move that leaves the arm where it is reports none, as placing it again at 85 or pressing
        // the right arrow at 300 shows. A drag to 310 stops at 300 with one report.
        const Step steps[] = {
            {"placed by message", [&] { setSliderPosition(dialog, 85); }, 85, 1},
            {"placed where it is", [&] { setSliderPosition(dialog, 85); }, 85, 0},
            {"dragged", [&] { TestMoveSliderArm(slider, 200); }, 200, 1},
            {"right arrow button", [&] { TestClickSliderArrow(slider, 1); }, 201, 1},
            {"left arrow button", [&] { TestClickSliderArrow(slider, -1); }, 200, 1},
            {"Right key", [&] { TestPressKey(slider, TEST_KEY_RIGHT); }, 201, 1},
            {"Left key", [&] { TestPressKey(slider, TEST_KEY_LEFT); }, 200, 1},
            {"End key", [&] { TestPressKey(slider, TEST_KEY_END); }, 300, 1},
            {"right arrow button at the end", [&] { TestClickSliderArrow(slider, 1); }, 300, 0},
            {"Home key", [&] { TestPressKey(slider, TEST_KEY_HOME); }, 0, 1},
            {"dragged beyond the far end", [&] { TestMoveSliderArm(slider, 310); }, 300, 1},
        };
        for (const Step& step : steps) {
            // Cleared before each step, so the counts belong to that step alone.
            dialogMessages.clear();
            step.action();
            EXPECT_EQ(sliderPosition(dialog), step.position) << step.name;
            const auto reports = notifications(ID_SLIDER);
            EXPECT_EQ(countOf(reports, SLN_CHANGE), step.changes) << step.name;
            // Tracking reports come only before the change, never after it.
            if (!reports.empty() && step.changes) {
                EXPECT_EQ(reports.back().second, SLN_CHANGE) << step.name;
            }
        }
        dialogMessages.clear();
        // A drag reports SLN_SLIDERTRACK while the arm moves, at least twice on the way from 300
        // to 150.
        TestMoveSliderArm(slider, 150);
        EXPECT_GE(countOf(notifications(ID_SLIDER), SLN_SLIDERTRACK), 2u);
        for (const Message& m : messagesOf(WM_CONTROL)) {
            if (SHORT1FROMMP(m.mp1) == ID_SLIDER) {
                // Every WM_CONTROL from the slider carries the slider's window handle in mp2.
                EXPECT_EQ(HWNDFROMMP(m.mp2), slider);
            }
        }
        TestClickControl(WinWindowFromID(dialog, ID_CANCEL));
    });
}

TEST_F(DialogTest, AutoRadioButtonsKeepOneCheckInTheirGroup) {
    runDialog([](HWND dialog) {
        // No button starts checked. In template order the group is red 0, green 1, blue 2 and
        // black 3.
        EXPECT_EQ(checkIndex(dialog), -1);
        WinSendDlgItemMsg(dialog, ID_RADIO_BLUE, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        EXPECT_EQ(checkIndex(dialog), 2);
        // Any button of the group answers for the group.
        EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dialog, ID_RADIO_BLACK, BM_QUERYCHECKINDEX, MPVOID, MPVOID)), 2u);
        // Checking by message sends no BN_CLICKED, unlike a click, which sends exactly one.
        EXPECT_TRUE(notifications(ID_RADIO_BLUE).empty());

        // A click on an auto radio button checks it and unchecks the rest, so blue reports 0
        // afterwards.
        TestClickControl(WinWindowFromID(dialog, ID_RADIO_BLACK));
        EXPECT_EQ(checkIndex(dialog), 3);
        EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dialog, ID_RADIO_BLUE, BM_QUERYCHECK, MPVOID, MPVOID)), 0u);
        EXPECT_EQ(countOf(notifications(ID_RADIO_BLACK), BN_CLICKED), 1u);

        // The arrow keys move the check in template order, round the group.
        TestPressKey(WinWindowFromID(dialog, ID_RADIO_BLACK), TEST_KEY_DOWN);
        EXPECT_EQ(checkIndex(dialog), 0);
        EXPECT_EQ(focusId(), ID_RADIO_RED);
        EXPECT_EQ(countOf(notifications(ID_RADIO_RED), BN_CLICKED), 1u);
        // Up from red wraps back to black.
        TestPressKey(WinWindowFromID(dialog, ID_RADIO_RED), TEST_KEY_UP);
        EXPECT_EQ(checkIndex(dialog), 3);

        // Unchecking the checked button leaves the group with none, index -1.
        WinSendDlgItemMsg(dialog, ID_RADIO_BLACK, BM_SETCHECK, MPFROMSHORT(0), MPVOID);
        EXPECT_EQ(checkIndex(dialog), -1);
        TestClickControl(WinWindowFromID(dialog, ID_CANCEL));
    });
}

TEST_F(DialogTest, TabFollowsTemplateOrderThroughTabStops) {
    std::vector<USHORT> order;
    runDialog([&](HWND dialog) {
        // Without initialFocus the default puts the focus on the first tab stop, the first field.
        order.push_back(focusId());
        // Seven stops: two fields, the slider, the radio group, OK, Cancel and Help. Seven tabs
        // therefore come back to the first field. The statics have no WS_TABSTOP and are skipped.
        for (int i = 0; i < 7; ++i) {
            TestPressKey(TestQueryFocusWindow(), TEST_KEY_TAB);
            order.push_back(focusId());
        }
        // Back-tab from the first field wraps round to Help, the last stop.
        TestPressKey(TestQueryFocusWindow(), TEST_KEY_BACKTAB, TEST_SHIFT);
        order.push_back(focusId());
        // A radio group is one stop, at its checked button.
        WinSendDlgItemMsg(dialog, ID_RADIO_BLUE, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, ID_SLIDER));
        TestPressKey(TestQueryFocusWindow(), TEST_KEY_TAB);
        order.push_back(focusId());
        TestClickControl(WinWindowFromID(dialog, ID_CANCEL));
    });
    const std::vector<USHORT> expected = {ID_FIELD, ID_FIELD2, ID_SLIDER, ID_RADIO_RED, ID_OK,
                                          ID_CANCEL, ID_HELP, ID_FIELD, ID_HELP, ID_RADIO_BLUE};
    EXPECT_EQ(order, expected);

    // A procedure that sets the focus itself keeps it.
    initialFocus = ID_SLIDER;
    USHORT focused = 0;
    runDialog([&](HWND dialog) {
        focused = focusId();
        WinDismissDlg(dialog, 0);
    });
    EXPECT_EQ(focused, ID_SLIDER);
}

TEST_F(DialogTest, HelpButtonAndF1RaiseHelpRequestsInsteadOfCommands) {
    runDialog([](HWND dialog) {
        // The click on Help leaves the focus where the default put it, the first field, because
        // Help has BS_NOPOINTERFOCUS.
        TestClickControl(WinWindowFromID(dialog, ID_HELP));
        // A help button takes no focus from the mouse.
        EXPECT_EQ(focusId(), ID_FIELD);
        TestPressKey(WinWindowFromID(dialog, ID_FIELD), TEST_KEY_F1);
        TestClickControl(WinWindowFromID(dialog, ID_CANCEL));
    });
    // The click and F1 each raise one WM_HELP. The click reports CMDSRC_PUSHBUTTON and F1 reports
    // CMDSRC_ACCELERATOR.
    const std::vector<Message> help = messagesOf(WM_HELP);
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(SHORT1FROMMP(help[0].mp1), ID_HELP);
    EXPECT_EQ(SHORT1FROMMP(help[0].mp2), CMDSRC_PUSHBUTTON);
    EXPECT_EQ(SHORT1FROMMP(help[1].mp2), CMDSRC_ACCELERATOR);
    for (const Message& m : messagesOf(WM_COMMAND)) EXPECT_NE(SHORT1FROMMP(m.mp1), ID_HELP);
    // F1 is turned into WM_HELP before the dialog could see it as a key.
    for (const Message& m : messagesOf(WM_CHAR)) EXPECT_NE(SHORT2FROMMP(m.mp2), VK_F1);
}

TEST_F(DialogTest, OwnerTakesNoInputButKeepsPaintingWhileTheDialogIsOpen) {
    runDialog([&](HWND dialog) {
        clientMessages.clear();
        // The click comes while the dialog is open, so it must not reach the client as
        // WM_BUTTON1DOWN.
        TestMouse(client, TEST_CLICK, 1, 10, 10);
        // The invalidated client must still get WM_PAINT. TestPumpUntil runs events until one
        // arrives or its wait ends.
        WinInvalidateRegion(client, NULLHANDLE, FALSE);
        EXPECT_TRUE(TestPumpUntil([] { return std::count(clientMessages.begin(), clientMessages.end(), WM_PAINT) > 0; }));
        EXPECT_EQ(std::count(clientMessages.begin(), clientMessages.end(), WM_BUTTON1DOWN), 0);
        WinDismissDlg(dialog, 0);
    });
    clientMessages.clear();
    // Once the dialog has closed, the same click reaches the client exactly once.
    TestMouse(client, TEST_CLICK, 1, 10, 10);
    EXPECT_EQ(std::count(clientMessages.begin(), clientMessages.end(), WM_BUTTON1DOWN), 1);
}

TEST_F(DialogTest, PresentationParametersColourTheControls) {
    runDialog([](HWND dialog) {
        struct Case {
            USHORT id;
            ULONG rgb;
        };
        // A pel near the right edge, in the middle: face, not circle or text.
        for (const Case& c : {Case{ID_RADIO_RED, 0xFF0000}, Case{ID_RADIO_BLACK, 0x000000}, Case{ID_TITLE, 0x7F7F7F},
                              Case{ID_RIGHT_TEXT, 0xFFFF00}}) {
            // Sampled 4 pels in from the right edge at half height, where the face shows and
            // neither the radio circle nor the text does.
            HWND control = WinWindowFromID(dialog, c.id);
            const SIZEL size = TestQueryControlSize(control);
            EXPECT_EQ(TestQueryControlPel(control, size.cx - 4, size.cy / 2), c.rgb) << c.id;
        }
        WinDismissDlg(dialog, 0);
    });
}

// The cast to LONG lets results such as LIT_ERROR and LIT_NONE compare as their negative values.
LONG listMsg(HWND dialog, ULONG msg, MPARAM mp1 = MPVOID, MPARAM mp2 = MPVOID) {
    return static_cast<LONG>(LONGFROMMR(WinSendDlgItemMsg(dialog, ID_LIST, msg, mp1, mp2)));
}

// The buffer is preset to "unchanged". The out-of-range query reads back as "", which shows that
// the list writes an empty string there and does not leave the buffer alone.
std::string listItemText(HWND dialog, SHORT index, SHORT size = 100) {
    char buffer[100] = "unchanged";
    listMsg(dialog, LM_QUERYITEMTEXT, MPFROM2SHORT(index, size), MPFROMP(buffer));
    return buffer;
}

// Returns the index the item went to, or LIT_ERROR.
LONG insertItem(HWND dialog, SHORT at, const char* text) {
    return listMsg(dialog, LM_INSERTITEM, MPFROMSHORT(at), MPFROMP(const_cast<char*>(text)));
}

TEST_F(DialogTest, ListBoxHoldsItsItemsInOrderAndAnswersItsQueries) {
    ULONG result = runListDialog([&](HWND dialog) {
        EXPECT_EQ(listMsg(dialog, LM_QUERYITEMCOUNT), 0);
        // LIT_END appends, so the first item goes to 0 and the next to 1. Inserting at 0 then
        // pushes both down, to indices 1 and 2.
        EXPECT_EQ(insertItem(dialog, LIT_END, "second"), 0);
        EXPECT_EQ(insertItem(dialog, LIT_END, "third, and longer"), 1);
        EXPECT_EQ(insertItem(dialog, 0, "first"), 0);
        // Index 5 lies beyond the three items, so nothing is inserted and the count stays 3.
        EXPECT_EQ(insertItem(dialog, 5, "nowhere"), LIT_ERROR);
        ASSERT_EQ(listMsg(dialog, LM_QUERYITEMCOUNT), 3);
        EXPECT_EQ(listItemText(dialog, 0), "first");
        EXPECT_EQ(listItemText(dialog, 2), "third, and longer");
        // "third, and longer" has 17 characters. The length of index 3, past the end, is
        // LIT_ERROR.
        EXPECT_EQ(listMsg(dialog, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(2)), 17);
        EXPECT_EQ(listMsg(dialog, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(3)), LIT_ERROR);
        // The buffer's size bounds the copy, terminator included.
        EXPECT_EQ(listItemText(dialog, 2, 6), "third");
        EXPECT_EQ(listItemText(dialog, 3), "");

        // Selection: none at first, then the items selected, in order.
        EXPECT_EQ(listMsg(dialog, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)), LIT_NONE);
        listMsg(dialog, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
        listMsg(dialog, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
        // LM_QUERYSELECTION returns the next selected item after the one given, or after the start
        // for LIT_FIRST. With 0 and 2 selected, the answers are 0, then 2, then LIT_NONE.
        EXPECT_EQ(listMsg(dialog, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)), 0);
        EXPECT_EQ(listMsg(dialog, LM_QUERYSELECTION, MPFROMSHORT(0)), 2);
        EXPECT_EQ(listMsg(dialog, LM_QUERYSELECTION, MPFROMSHORT(2)), LIT_NONE);
        EXPECT_GE(countOf(notifications(ID_LIST), LN_SELECT), 2u);
        // With LS_EXTENDEDSEL, deselecting item 0 leaves 2 selected, and 2 becomes the first.
        listMsg(dialog, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(FALSE));
        EXPECT_EQ(listMsg(dialog, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)), 2);

        // Deleting returns the number of items left. The item after the deleted one moves down to
        // index 1.
        EXPECT_EQ(listMsg(dialog, LM_DELETEITEM, MPFROMSHORT(1)), 2);
        EXPECT_EQ(listItemText(dialog, 1), "third, and longer");
        listMsg(dialog, LM_DELETEALL);
        EXPECT_EQ(listMsg(dialog, LM_QUERYITEMCOUNT), 0);
        // Deleting every item also clears the selection.
        EXPECT_EQ(listMsg(dialog, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)), LIT_NONE);
        WinDismissDlg(dialog, DID_CANCEL);
    });
    EXPECT_EQ(result, ULONG{DID_CANCEL});
}

// The arrow keys move the selection inside the list rather than the focus out
// of it; Tab and Enter still belong to the dialog; Ctrl+C copies the selected
// rows.
TEST_F(DialogTest, ListBoxKeysMoveItsSelectionAndLeaveTabAndEnterToTheDialog) {
    std::vector<LONG> selected;
    USHORT afterTab = 0, afterBacktab = 0;
    std::string copied;
    const ULONG result = runListDialog([&](HWND dialog) {
        for (const char* text : {"a", "b", "c", "d"}) insertItem(dialog, LIT_END, text);
        HWND list = WinWindowFromID(dialog, ID_LIST);
        // Item a (0) is selected and the list has the focus. Down moves the selection to 1, End to
        // 3, and Shift+Up extends it over 2 and 3, so the first selected item is 2.
        listMsg(dialog, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
        WinSetFocus(HWND_DESKTOP, list);
        TestPressKey(list, TEST_KEY_DOWN);
        selected.push_back(listMsg(dialog, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)));
        TestPressKey(list, TEST_KEY_END);
        selected.push_back(listMsg(dialog, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)));
        TestPressKey(list, TEST_KEY_UP, TEST_SHIFT);
        selected.push_back(listMsg(dialog, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST)));
        // The clipboard is filled first, so "c\nd\n" can only have come from Ctrl+C. Each selected
        // row is copied followed by a newline.
        WinSetClipboardText("before");
        TestPressKey(list, TEST_KEY_C, TEST_CTRL);
        copied = WinQueryClipboardText();
        // The arrow keys stayed inside the list, but Tab and back-tab leave it for the next and
        // previous stops, the OK button and the field.
        TestPressKey(list, TEST_KEY_TAB);
        afterTab = focusId();
        WinSetFocus(HWND_DESKTOP, list);
        TestPressKey(list, TEST_KEY_BACKTAB, TEST_SHIFT);
        afterBacktab = focusId();
        WinSetFocus(HWND_DESKTOP, list);
        // Enter in the list presses the default button, so testDlgProc dismisses with OK_DISMISS.
        TestPressKey(list, TEST_KEY_RETURN);
    });
    EXPECT_EQ(result, OK_DISMISS) << "Enter in the list presses the default button";
    EXPECT_EQ(selected, (std::vector<LONG>{1, 3, 2}));
    EXPECT_EQ(copied, "c\nd\n");
    EXPECT_EQ(afterTab, ID_LIST_OK);
    EXPECT_EQ(afterBacktab, ID_LIST_FIELD);
}

// Shows the test dialog for a person or a screenshot: DIALOG_TEST_SHOW_MS=5000.
TEST_F(DialogTest, ShowsEveryControlWhenAskedTo) {
    const char* show = std::getenv("DIALOG_TEST_SHOW_MS");
    // The dialog is only shown when the variable gives a time in milliseconds, so by default the
    // test is skipped.
    if (!show) GTEST_SKIP() << "set DIALOG_TEST_SHOW_MS to look at the dialog";
    runDialog([show](HWND dialog) {
        HWND slider = WinWindowFromID(dialog, ID_SLIDER);
        // A tick every 10 positions: length 11 at multiples of 100, 7 at the other multiples of
        // 50, and 4 elsewhere. For example, 200 gets 11, 150 gets 7 and 30 gets 4.
        for (int tick = 0; tick <= 300; tick += 10)
            WinSendMsg(slider, SLM_SETTICKSIZE, MPFROM2SHORT(tick, tick % 100 == 0 ? 11 : tick % 50 == 0 ? 7 : 4), MPVOID);
        const char* texts[] = {"0.0", "1.0", "2.0", "3.0"};
        for (int i = 0; i < 4; ++i) WinSendMsg(slider, SLM_SETSCALETEXT, MPFROMSHORT(i * 100), MPFROMP(const_cast<char*>(texts[i])));
        setSliderPosition(dialog, 85);
        WinSetDlgItemText(dialog, ID_FIELD, "3.142");
        WinSendDlgItemMsg(dialog, ID_RADIO_BLUE, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, ID_RADIO_BLUE));
        // The predicate never holds, so events are pumped for the whole time given, keeping the
        // dialog on screen and painted.
        TestPumpUntil([] { return false; }, std::atoi(show));
        WinDismissDlg(dialog, 0);
    });
}

class MessageBoxTest : public ::testing::Test {
protected:
    // No owner window is needed: the boxes either take scripted answers or are real boxes on the
    // desktop.
    void SetUp() override {
        WinInitialize(0);
        TestClearMessageBoxes();
    }
    void TearDown() override { EXPECT_EQ(TestUnusedMessageBoxAnswers(), 0u); }
};

TEST_F(MessageBoxTest, ScriptedAnswersAreReturnedAndEveryBoxIsRecorded) {
    // A handle value that no window has. The record must give it back unchanged as the owner.
    HWND owner = reinterpret_cast<HWND>(uintptr_t{0x1234});
    // The answers are used in order, one per box, and TearDown checks that none is left over.
    TestAnswerMessageBoxes({MBID_NO, MBID_OK});
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, owner, "Are you sure?", "Test", 0, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
              ULONG{MBID_NO});
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Invalid input: ", "Test: range", 7, MB_OK | MB_ERROR | MB_MOVEABLE),
              ULONG{MBID_OK});

    const std::vector<TestMessageBox> boxes = TestMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Are you sure?");
    EXPECT_EQ(boxes[0].caption, "Test");
    // The style is recorded as the OR of the flags passed.
    EXPECT_EQ(boxes[0].style, 0x0114u);
    EXPECT_EQ(boxes[0].parent, HWND_DESKTOP);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].answer, ULONG{MBID_NO});
    EXPECT_EQ(boxes[1].text, "Invalid input: ");
    EXPECT_EQ(boxes[1].style, 0x4040u);
    EXPECT_EQ(boxes[1].windowId, 7u);
}

TEST_F(MessageBoxTest, RealBoxesAnswerEnterWithTheDefaultButtonAndEscWithCancel) {
    struct Case {
        ULONG style;
        int key;
        ULONG expected;
    };
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, TEST_KEY_RETURN, MBID_NO},
        {MB_YESNO, TEST_KEY_RETURN, MBID_YES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, TEST_KEY_RETURN, MBID_CANCEL},
        {MB_OKCANCEL, TEST_KEY_ESCAPE, MBID_CANCEL},
        {MB_YESNO, TEST_KEY_ESCAPE, MBID_NO},
        {MB_OK | MB_ERROR | MB_MOVEABLE, TEST_KEY_ESCAPE, MBID_OK},
    };
    for (const Case& c : cases) {
        // The key goes to the next real box shown. Enter picks the default button. Esc gives
        // Cancel where there is one, No in a Yes/No box, and OK in a box with only OK.
        TestPressKeyInNextRealMessageBox(c.key);
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Real box", "Test", 0, c.style), c.expected) << std::hex << c.style;
    }
    // Real boxes are recorded as well, one for each case.
    EXPECT_EQ(TestMessageBoxes().size(), std::size(cases));
    // This style is answered with MBID_ERROR instead of showing a box.
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Bad style", "Test", 0, 0x000F), ULONG{MBID_ERROR});
}

// A dialog open when its owner's window is destroyed under the program ends
// as cancelled, so that the program's loop comes round to destroy the frame.
TEST_F(DialogTest, LossOfTheOwnersWindowCancelsTheDialog) {
    const ULONG result = runDialog([&](HWND) {
        // The owner's frame is destroyed while the dialog is still running its modal loop.
        TestDestroyFrameWindow(frame);
        TestPumpUntil([] { return false; }, 100);
    });
    // The dialog ends as cancelled, not with an error, when its owner disappears.
    EXPECT_EQ(result, ULONG{DID_CANCEL});
    QMSG qmsg;
    // A marker is posted and messages are dispatched until it comes back, so everything queued by
    // the destruction is handled first.
    WinPostMsg(NULLHANDLE, WM_USER + 98, MPVOID, MPVOID);
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0) && qmsg.msg != WM_USER + 98) WinDispatchMsg(hab, &qmsg);
    ASSERT_FALSE(WinIsWindow(hab, frame));
    // With the frame gone, the queue holds WM_QUIT, so WinGetMsg returns FALSE and a program's
    // message loop ends.
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0));
    EXPECT_EQ(qmsg.msg, ULONG{WM_QUIT});
}

}  // namespace
