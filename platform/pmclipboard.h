// Text on the system clipboard, where the program needs no more of it than
// plain text: a dialog's Copy button puts its text there for other programs.
#pragma once

#include <string>

#include "platform/os2def.h"

// Puts UTF-8 text on the clipboard in place of what it held. Call on the GUI
// thread; FALSE when there is no clipboard (no application yet).
BOOL WinSetClipboardText(PCSZ text);
// The clipboard's text, or an empty string when it holds none.
std::string WinQueryClipboardText();
