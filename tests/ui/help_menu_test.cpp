// F1 on the menu items that are greyed at start: the pointer rests on the item
// as on any other, and F1 shows the item's own panel.
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

TEST_F(ViewerTest, F1OnAGreyedMenuItemShowsItsPanel) {
    const HWND help = viewer.helpInstance;
    ASSERT_NE(help, NULLHANDLE);
    const struct {
        USHORT item;
        ULONG panel;
    } cases[] = {{IDM_STOP, 301}, {IDM_ZOOMIN, 232}, {IDM_ZOOMBACK, 234}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(disabled(c.item));
        TestHelpClose(help);
        EXPECT_TRUE(TestHelpHighlightMenuItem(frame, c.item));
        TestKey(client, TEST_KEY_F1, 0);
        EXPECT_EQ(TestHelpQueryPanel(help), c.panel);
        TestHelpCloseMenus();
        // Pointing at it did not choose it.
        EXPECT_TRUE(disabled(c.item));
    }
    EXPECT_TRUE(TestMessageBoxes().empty());
}

}  // namespace
}  // namespace viewer_test
