// Help tables and help subtables as resources. A help table maps windows (by
// window id: a frame's resource id, a dialog's template id) to a subtable and
// an extended-help panel; a subtable maps the ids of items inside that window
// (menu items, controls) to panels. Both kinds live in a module's helpTables,
// each with its own id:
//
//     const HelpTableRow mainRows[] = {{1, 1001, 1}, {300, 1002, 220}};
//     const HelpSubtableRow mainItems[] = {{10, 300}, {12, 301}};
//     const HelpTableResource helpTables[] = {
//         {.id = 1000, .kind = HELP_TABLE, .rows = mainRows},
//         {.id = 1001, .kind = HELP_SUBTABLE, .items = mainItems},
//         {.id = 1002, .kind = HELP_SUBTABLE},  // no items
//     };
#pragma once

#include <span>

#include "platform/os2def.h"

struct HelpTableRow {
    USHORT windowId;
    USHORT subtableId;
    USHORT extendedPanel;
};

struct HelpSubtableRow {
    USHORT itemId;
    USHORT panel;
};

enum HelpTableKind : USHORT { HELP_TABLE, HELP_SUBTABLE };

struct HelpTableResource {
    ULONG id;
    HelpTableKind kind;
    std::span<const HelpTableRow> rows = {};      // HELP_TABLE only
    std::span<const HelpSubtableRow> items = {};  // HELP_SUBTABLE only
};
