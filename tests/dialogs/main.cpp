// The dialog tests run against the real layer on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/pmwin.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    WinInitialize(0);
    return RUN_ALL_TESTS();
}
