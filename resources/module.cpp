// The program's own resource module, which the layer finds through this symbol.
#include "resources/module.h"

// The templates are constant-initialised in their own files, before any
// dynamic initialisation, so copying them here is safe.
const DialogTemplate MAIN_DIALOGS[11] = {COLOR_DIALOG,       RANGES_DIALOG,   KFACTOR_DIALOG,
                                        ABOUT_DIALOG,       KEXACT_DIALOG,   STARTORBIT_DIALOG,
                                        PICTURESIZE_DIALOG, PORTRAIT_DIALOG, ORBITINFO_DIALOG,
                                        PERIODIC_DIALOG, CHAOSMAP_DIALOG};

const ResourceModule PROGRAM_MODULE{
    .menus = MAIN_MENUS,
    .accelTables = MAIN_ACCEL_TABLES,
    .pointers = MAIN_POINTERS,
    .dialogs = MAIN_DIALOGS,
    .helpTables = MAIN_HELP_TABLES,
};
