// Resource and command ids shared by the resources and the program.
#pragma once

// The main window's resources (menu, accelerator table, icon) share this id.
#define ID_MAINWINDOW 1
#define ID_ZOOMPOINTER 2

#define IDM_CONTROL 10
#define IDM_STOP 12
#define IDM_CLEAR 14
#define IDM_EXIT 15
#define IDM_STARTORBIT 16
#define IDM_SAVEPICTURE 17
#define IDM_OPENPICTURE 18
#define IDM_ORBITINFO 19
#define IDM_EXPORTORBIT 11
#define IDM_OPTIONS 20
#define IDM_COLORS 21
#define IDM_SETK 22
#define IDM_SETKEXACT 23
#define IDM_PORTRAIT 24
#define IDM_WRAPJ 26
#define IDM_KEEPORBITS 28
#define IDM_PERIODIC 29
#define IDM_CHAOSMAP 27
#define IDM_RANGE 30
#define IDM_SETRANGES 31
#define IDM_ZOOMOUT 32
#define IDM_ZOOMIN 33
#define IDM_ZOOMBACK 34
#define IDM_HELP 40
#define IDM_HELPUSAGE 41
#define IDM_PRODUCTINFO 45
#define IDM_SEPARATOR 0xFFFF

// Dialog templates.
#define DLG_COLOR 100
#define DLG_RANGES 200
#define DLG_KFACTOR 300
#define DLG_KEXACT 500
#define DLG_STARTORBIT 600
#define DLG_PICTURESIZE 700
#define DLG_ABOUT 800
#define DLG_PORTRAIT 900
#define DLG_ORBITINFO 1100
#define DLG_PERIODIC 1400
#define DLG_CHAOSMAP 1300

// The help table of the main window and its subtables.
#define HELP_TABLE_MAIN 1000
