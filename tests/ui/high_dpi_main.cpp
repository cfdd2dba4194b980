// The viewer on Qt's offscreen platform with every logical pixel two device
// pels wide and high.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/pmwin.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_SCALE_FACTOR", "2", 1);
    setenv("DEZORIR_HELP_PATH", TEST_HELP_PATH, 0);
    ::testing::InitGoogleTest(&argc, argv);
    WinInitialize(0);
    return RUN_ALL_TESTS();
}
