// Formats of the resources a program module holds: menus, accelerator tables,
// pointers, dialog templates and help tables, as plain C++ data. The program defines PROGRAM_MODULE once in
// its resources; a null module handle means that module.
#pragma once

#include <span>

#include "platform/os2def.h"
#include "platform/dialog_resources.h"
#include "platform/help_resources.h"

#define AF_CHAR 0x0001
#define AF_VIRTUALKEY 0x0002
#define AF_SCANCODE 0x0004
#define AF_SHIFT 0x0008
#define AF_CONTROL 0x0010
#define AF_ALT 0x0020

struct ACCEL {
    USHORT fs;   // AF_* flags
    USHORT key;  // a character for AF_CHAR, a VK_* code for AF_VIRTUALKEY
    USHORT cmd;
};

struct AccelTableResource {
    ULONG id;
    USHORT codepage;
    std::span<const ACCEL> entries;
};

// "~" marks the mnemonic; the text after a tab is the key hint shown in the
// second column.
struct MenuItemResource {
    USHORT id;
    USHORT style;      // MIS_*
    USHORT attribute;  // MIA_*
    const char* text;
    std::span<const MenuItemResource> submenu;
};

struct MenuResource {
    ULONG id;
    USHORT codepage;
    std::span<const MenuItemResource> items;
};

// A 32 x 32 colour pointer or icon. Each row is 32 characters, top row first;
// each character is looked up in the palette, and characters not in it are
// transparent. The hot spot counts from the bottom-left pel.
struct PointerColor {
    char key;
    ULONG rgb;  // 0xRRGGBB
};

struct PointerResource {
    ULONG id;
    LONG hotX;
    LONG hotY;
    std::span<const PointerColor> palette;
    const char* rows[32];
};

struct ResourceModule {
    std::span<const MenuResource> menus;
    std::span<const AccelTableResource> accelTables;
    std::span<const PointerResource> pointers;
    std::span<const DialogTemplate> dialogs;
    std::span<const HelpTableResource> helpTables;
};

extern const ResourceModule PROGRAM_MODULE;
