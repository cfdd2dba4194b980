// The program's own resource module, which the layer finds through this symbol.
#include "resources/module.h"

const ResourceModule PROGRAM_MODULE{
    .menus = MAIN_MENUS,
    .accelTables = MAIN_ACCEL_TABLES,
    .pointers = MAIN_POINTERS,
    .dialogs = {},
    .helpTables = MAIN_HELP_TABLES,
};
