// On a screen scaled by 2 every logical pixel holds two device pels across
// and two up; a click must land on the device pel under the pointer, odd or
// even, and not on the one a rounded logical position gives.
#include "tests/ui/viewer_fixture.h"

namespace viewer_test {
namespace {

TEST_F(ViewerTest, AClickOnAScaledScreenStartsTheOrbitOnThePelUnderThePointer) {
    ASSERT_EQ(TestQueryWindowSurfaceSize(client).cx, 640);
    const POINTL base = pelOf(2.0, 3.0);
    for (const POINTL offset : {POINTL{0, 0}, POINTL{1, 0}, POINTL{0, 1}, POINTL{1, 1}, POINTL{3, 5}}) {
        const POINTL pel{base.x + offset.x, base.y + offset.y};
        click(pel);
        ASSERT_TRUE(viewer.tracer.running);
        const POINTL landed = pelOf(viewer.orbitPoint.j, viewer.orbitPoint.theta);
        EXPECT_EQ(landed.x, pel.x) << "offset " << offset.x << ", " << offset.y;
        EXPECT_EQ(landed.y, pel.y) << "offset " << offset.x << ", " << offset.y;
        TestKey(client, TEST_KEY_ESCAPE, 0);
    }
}

}  // namespace
}  // namespace viewer_test
