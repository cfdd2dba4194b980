// The layer's tests run against the real layer on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/pmwin.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The file dialogs keep the last folder in the user's settings: each run
    // gets settings of its own, so that tests running at once do not meet.
    char settings[] = "/tmp/dezorir-settings-XXXXXX";
    if (!mkdtemp(settings)) return 1;
    setenv("XDG_CONFIG_HOME", settings, 1);
    ::testing::InitGoogleTest(&argc, argv);
    WinInitialize(0);
    const int failed = RUN_ALL_TESTS();
    std::filesystem::remove_all(settings);
    return failed;
}
