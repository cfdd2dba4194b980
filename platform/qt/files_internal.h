// The file side of the layer: what the file dialog and the progress dialog
// share with the testing interface.
#pragma once

#include <string>

#include "platform/os2def.h"

class QProgressDialog;
class QString;
class QWidget;

// Sets *error, if given, to the message and returns FALSE.
BOOL failWith(std::string* error, const std::string& message);
// A reason from Qt or the system, to end a sentence with: no full stop of its own.
std::string reasonOf(const QString& reason);

// What a program asked a file dialog for.
struct FileDialogCall {
    HWND owner;
    ULONG flags;
    std::string title;
    std::string type;
    std::string pattern;
    std::string suggested;
    std::string folder;  // where the dialog starts
};

// Hooks of the testing interface. A test hook may answer a file dialog
// without showing it: the chosen path, or "" for Cancel. Every dialog,
// answered so or shown, is reported afterwards with its answer (DID_*) and
// the path it gave.
extern bool (*fileDialogAnswerHook)(const FileDialogCall& call, std::string* path);
extern void (*fileDialogDoneHook)(const FileDialogCall& call, ULONG answer, const std::string& path);
// Called inside a real file dialog's loop once it is open.
extern void (*fileDialogShownHook)(QWidget* dialog);
// Called once a progress dialog has appeared.
extern void (*progressShownHook)(QProgressDialog* dialog);

// Sets the hooks above. The testing interface for dialogs calls it too, so
// that a test binary which never names a file testing call still gets them
// and no file dialog of a test waits for a person.
void installFileTestingHooks();
