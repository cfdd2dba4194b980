// PNG pictures with a text chunk, where the platform had no picture files:
// the viewer keeps what it needs to draw a picture again inside the picture.
#pragma once

#include <cstddef>
#include <string>

#include "platform/os2def.h"

// Writes the pels of a memory bitmap, or of a window's surface, as a PNG
// with one text chunk (keyword and UTF-8 text). The file is written under a
// temporary name in the target's folder and renamed over the target only
// once complete; on failure nothing is left behind and *error (if given)
// says why, in a sentence for the person ("Cannot write /x/y.png:
// Permission denied."). The PNG is 8-bit RGB, rows top down as the picture
// shows them, with the text before the pels. The keyword is 1 to 79
// printable ASCII characters (no leading, trailing or double spaces); the
// text is UTF-8 without NUL. An existing folder, pipe or device at the path
// is refused, not replaced. Either may be called from any thread.
BOOL PngWriteBitmap(HBITMAP bitmap, PCSZ path, PCSZ keyword, const std::string& text, std::string* error);
BOOL PngWriteWindow(HWND client, PCSZ path, PCSZ keyword, const std::string& text, std::string* error);

// Reads the text chunk with the keyword from a PNG file without decoding its
// pels. FALSE with *error set when the file cannot be read, is not a PNG, has
// no such chunk, or the chunk is longer than maxText bytes.
// Only chunk headers are read on the way to the text, and a compressed text
// is inflated no further than maxText; a file that is not a regular file (a
// pipe, a device) is refused without waiting on it. A file cut short, or a
// text chunk whose CRC does not match, counts as damaged. The text comes back
// byte for byte as written, in UTF-8 (tEXt and zTXt chunks are Latin-1 and
// are converted); *text is untouched on failure.
BOOL PngReadText(PCSZ path, PCSZ keyword, size_t maxText, std::string* text, std::string* error);

// PngReadText that also gives the picture's size in pels, from its header,
// for drawing it again at the size it was saved; *size is untouched on
// failure. A header with a zero side counts as damaged.
BOOL PngReadTextAndSize(PCSZ path, PCSZ keyword, size_t maxText, std::string* text, SIZEL* size, std::string* error);

// Reads the pels of a PNG file into a memory bitmap of the same size, as the
// picture shows them (the first row of the file is the top row). The file
// is checked as PngReadText checks it (a regular file, not a pipe or a
// device; complete, with its closing chunk) and its size is read from its
// header before any pel is decoded: a picture of another size than the
// bitmap is refused, so the bitmap bounds what is read. On failure the
// bitmap is untouched and *error says why, in a sentence for the person.
// May be called from any thread.
BOOL PngReadBitmap(PCSZ path, HBITMAP bitmap, std::string* error);

// Whether PngWriteBitmap could write a picture at path now, asked before a
// long drawing: the same refusals (a folder, a pipe, a missing folder) and a
// trial of its temporary file in the folder, which is removed again. Nothing
// is left behind either way; *error as PngWriteBitmap words it.
BOOL PngCheckTarget(PCSZ path, std::string* error);
