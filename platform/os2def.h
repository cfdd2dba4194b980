// Basic types, handles and message-parameter packing of the platform layer,
// spelled as the platform spells them.
#pragma once

#include <cstdint>

using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using BYTE = uint8_t;
using UCHAR = unsigned char;
using CHAR = char;
using BOOL = uint32_t;
using APIRET = ULONG;
using FIXED = LONG;  // 16.16 fixed point
using PSZ = char*;
using PCSZ = const char*;
using PVOID = void*;

#define TRUE 1
#define FALSE 0
// NO_ERROR is the APIRET of success. DosQueryEventSem returns it, and every error code is nonzero.
#define NO_ERROR 0

// Handles are pointers to records that only the layer defines.
struct WindowRec;
struct PresentationSpace;
struct DeviceContext;
struct BitmapRec;
struct RegionRec;
struct AnchorBlock;
struct MessageQueue;
struct PointerRec;
struct ResourceModule;
struct EventSemaphore;
using HWND = WindowRec*;
using HPS = PresentationSpace*;
using HDC = DeviceContext*;
using HBITMAP = BitmapRec*;
using HRGN = RegionRec*;
using HAB = AnchorBlock*;
using HMQ = MessageQueue*;
using HPOINTER = PointerRec*;
using HMODULE = const ResourceModule*;
using HEV = EventSemaphore*;

#define NULLHANDLE nullptr
// These special window handles are small integers cast to HWND and point at no record. They are
// told apart from real handles only by comparing values.
#define HWND_DESKTOP (reinterpret_cast<HWND>(uintptr_t{1}))
#define HWND_TOP (reinterpret_cast<HWND>(uintptr_t{3}))
#define HWND_BOTTOM (reinterpret_cast<HWND>(uintptr_t{4}))

struct POINTL {
    LONG x;
    LONG y;
};
using PPOINTL = POINTL*;

// Region and window rectangles include the left and bottom edges and exclude
// the right and top ones.
struct RECTL {
    // Because right and top are excluded, width is xRight - xLeft and height is yTop - yBottom.
    // For example, xLeft 0 and xRight 10 cover pels 0 to 9, which is 10 pels.
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};
using PRECTL = RECTL*;

struct SIZEL {
    LONG cx;
    LONG cy;
};

// Message parameters and results are pointer-sized words.
using MPARAM = void*;
using MRESULT = void*;
using PFNWP = MRESULT (*)(HWND, ULONG, MPARAM, MPARAM);

#define MPVOID (static_cast<MPARAM>(nullptr))
#define MPFROMP(p) (static_cast<MPARAM>(p))
#define MPFROMHWND(h) (static_cast<MPARAM>(h))
// The value passes through ULONG, so a negative LONG is zero-extended. For example, -1 is stored
// as 0xFFFFFFFF, LONGFROMMP returns 0xFFFFFFFF, and casting that to LONG gives -1 again.
#define MPFROMLONG(l) (reinterpret_cast<MPARAM>(static_cast<uintptr_t>(static_cast<ULONG>(l))))
#define MPFROMSHORT(s) (reinterpret_cast<MPARAM>(static_cast<uintptr_t>(static_cast<USHORT>(s))))
// s1 fills the low word and s2 the high word, each cut to 16 bits first. For example,
// MPFROM2SHORT(10, 4) is 0x0004000A, so SHORT1FROMMP gives 10 and SHORT2FROMMP gives 4.
#define MPFROM2SHORT(s1, s2)                                                                  \
    (reinterpret_cast<MPARAM>(static_cast<uintptr_t>(static_cast<ULONG>(static_cast<USHORT>(s1)) | \
                                                     (static_cast<ULONG>(static_cast<USHORT>(s2)) << 16))))
#define PVOIDFROMMP(mp) (static_cast<void*>(mp))
#define HWNDFROMMP(mp) (static_cast<HWND>(mp))
#define LONGFROMMP(mp) (static_cast<ULONG>(reinterpret_cast<uintptr_t>(mp)))
#define SHORT1FROMMP(mp) (static_cast<USHORT>(reinterpret_cast<uintptr_t>(mp)))
// The shift happens before the cast to USHORT, so only bits 16 to 31 of the word are kept.
#define SHORT2FROMMP(mp) (static_cast<USHORT>(reinterpret_cast<uintptr_t>(mp) >> 16))

#define MRFROMLONG(l) (reinterpret_cast<MRESULT>(static_cast<uintptr_t>(static_cast<ULONG>(l))))
// The result is cut to 16 bits, so a -1 such as LIT_NONE reads back through SHORT1FROMMR as 65535
// unless it is cast to SHORT.
#define MRFROMSHORT(s) (reinterpret_cast<MRESULT>(static_cast<uintptr_t>(static_cast<USHORT>(s))))
#define MRFROMP(p) (static_cast<MRESULT>(p))
#define LONGFROMMR(mr) (static_cast<ULONG>(reinterpret_cast<uintptr_t>(mr)))
#define SHORT1FROMMR(mr) (static_cast<USHORT>(reinterpret_cast<uintptr_t>(mr)))
