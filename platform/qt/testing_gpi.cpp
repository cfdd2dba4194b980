// Pels of memory bitmaps, for tests.
#include "platform/qt/gpi_internal.h"
#include "platform/testing.h"

ULONG TestQueryBitmapPel(HBITMAP hbm, LONG x, LONG y) {
    if (!isLiveHandle(hbm)) return 0xFFFFFFFFu;
    return surfacePel(hbm->surface, x, y);
}
