// The pieces of the program's resource module, defined one file each.
#pragma once

#include <span>

#include "platform/resources.h"

extern const MenuResource MAIN_MENUS[1];
extern const AccelTableResource MAIN_ACCEL_TABLES[1];
extern const PointerResource MAIN_POINTERS[2];
extern const HelpTableResource MAIN_HELP_TABLES[12];
// The dialog templates, one file each, and the module's list of them.
extern const DialogTemplate COLOR_DIALOG;
extern const DialogTemplate RANGES_DIALOG;
extern const DialogTemplate KFACTOR_DIALOG;
extern const DialogTemplate ABOUT_DIALOG;
extern const DialogTemplate KEXACT_DIALOG;
extern const DialogTemplate STARTORBIT_DIALOG;
extern const DialogTemplate PICTURESIZE_DIALOG;
extern const DialogTemplate PORTRAIT_DIALOG;
extern const DialogTemplate ORBITINFO_DIALOG;
extern const DialogTemplate PERIODIC_DIALOG;
extern const DialogTemplate CHAOSMAP_DIALOG;
extern const DialogTemplate MAIN_DIALOGS[11];
