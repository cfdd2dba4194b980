// A status line along the bottom of a standard frame, below its client, where
// the platform had none. It is one line of text parts in the dialog font; the
// client gives up its height, so WM_SIZE reports the smaller client.
#pragma once

#include <vector>

#include "platform/os2def.h"

// The most parts a status line may have.
inline constexpr ULONG STATUS_MAX_PARTS = 8;

// Gives the frame a status line of `parts` parts, left to right, all blank;
// call it before the frame is first shown so that the first layout has it.
// FALSE for a window that is no frame, a frame that has one already, or a
// count of 0 or above STATUS_MAX_PARTS.
BOOL WinCreateStatusLine(HWND frame, ULONG parts);
// Sets the text of a part (0 is the leftmost); FALSE without such a part.
// Setting the text a part shows already costs a comparison only.
BOOL WinSetStatusText(HWND frame, ULONG part, PCSZ text);

// One form of a part's text, and the text whose width the part takes for it
// (null: the form's own). A part that takes the width of the widest text it
// may show keeps its place while its text changes or is blank.
struct STATUSFORM {
    PCSZ text;
    PCSZ widthOf;
};
// Sets the forms of a part's text, the fullest first, each shorter than the
// one before. The parts share the line as StatusLayoutParts says, each in
// the fullest form that fits; a text cut short ends in an ellipsis. Widths
// count every digit as wide as the widest digit, so that a changing number
// does not move the parts. FALSE without such a part or without a form.
BOOL WinSetStatusForms(HWND frame, ULONG part, ULONG count, const STATUSFORM* forms);

// Where a part goes on the line, and which of its forms it shows. A part
// narrower than that form shows it cut short.
struct STATUSPLACE {
    LONG x;
    LONG cx;
    ULONG form;
};
// Lays the parts out on a line `width` wide, left to right with `gap`
// between neighbours, from the widths of their forms (the fullest first; a
// part without forms is blank). Each part gets its fullest form while they
// all fit. Where they do not, the parts give way from the last to the first:
// the last takes its shorter forms in turn, then the one before it, and so
// on; once they fit, the parts after the last to give way take back the
// fullest forms the room left allows. Only where every part shows its
// shortest form and they still do not fit are texts cut, again from the
// last part back, each down to nothing before the one before it is cut. The
// last part takes whatever the line has left over. No part covers another,
// and none reaches past the line's end.
std::vector<STATUSPLACE> StatusLayoutParts(LONG width, LONG gap, const std::vector<std::vector<LONG>>& formWidths);
