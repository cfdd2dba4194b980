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
// says why, in a sentence for the person.
BOOL PngWriteBitmap(HBITMAP bitmap, PCSZ path, PCSZ keyword, const std::string& text, std::string* error);
BOOL PngWriteWindow(HWND client, PCSZ path, PCSZ keyword, const std::string& text, std::string* error);

// Reads the text chunk with the keyword from a PNG file without decoding its
// pels. FALSE with *error set when the file cannot be read, is not a PNG, has
// no such chunk, or the chunk is longer than maxText bytes.
BOOL PngReadText(PCSZ path, PCSZ keyword, size_t maxText, std::string* text, std::string* error);
