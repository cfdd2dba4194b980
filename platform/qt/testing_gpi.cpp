// Pels of memory bitmaps and the strings drawn, for tests.
#include "platform/qt/gpi_internal.h"
#include "platform/testing.h"

// A handle that is not live gives 0xFFFFFFFF instead of a read from its surface.
ULONG TestQueryBitmapPel(HBITMAP hbm, LONG x, LONG y) {
    if (!isLiveHandle(hbm)) return 0xFFFFFFFFu;
    return surfacePel(hbm->surface, x, y);
}

namespace {
std::vector<DrawnString> recorded;
}  // namespace

// Either call empties what was recorded; on points drawnStrings at the list so drawing appends to
// it, off detaches it.
void TestRecordStrings(bool on) {
    recorded.clear();
    drawnStrings = on ? &recorded : nullptr;
}

std::vector<TestDrawnString> TestDrawnStrings() {
    std::vector<TestDrawnString> strings;
    for (const DrawnString& s : recorded) strings.push_back(TestDrawnString{s.text, s.at});
    return strings;
}
