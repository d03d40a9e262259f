/* Resource and control ids of Domvra3D.exe, shared by its resource script and its code. */
#ifndef DOMVRA3D_IDS_H
#define DOMVRA3D_IDS_H

/* Strings. 50 to 56 are the help texts of the frame menu's popups, by position; the help
   text of a menu item is the string whose id is the item's command. */
#define IDS_MENUHELP_FIRST      50
/* String ids share one number space with the commands, because a menu item's help text is the
   string whose id is the command. These ids stay below 100, the lowest command, so none of them is
   taken for a help text. */
#define IDS_TITLE               65
#define IDS_FRAME_CLASS         68
#define IDS_VIEW_CLASS          69
#define IDS_OBJVIEWER_CLASS     71
#define IDS_CLIENT_CLASS        76
#define IDS_WORLD_CLASS         77
#define IDS_NO_CURSOR           84
#define IDS_NO_WORLD            85
#define IDS_NO_CLIENT           86
#define IDS_NO_ENGINE           87
#define IDS_NO_FRAME_CLASS      88
#define IDS_NO_CLIENT_CLASS     89
#define IDS_NO_VIEW_CLASS       90
#define IDS_NO_OBJVIEWER_CLASS  91
#define IDS_NO_STRING           92
#define IDS_NO_FRAME            93
/* Takes 122 to 127, which lies between CMD_FILE_HISTORY_LAST (115) and CMD_EDIT_UNDO (200). A
   command given one of these numbers would show a choice's description as its help text. */
#define IDS_STARTUP_FIRST       122     /* descriptions of the six Getting Started choices */

/* Menus and accelerators. */
#define IDM_FRAME               64
/* Equal to IDS_TITLE without a clash: Windows looks a resource up by type and id together, so a
   menu and a string may share a number. */
#define IDM_VIEW                65
#define IDA_FRAME               66
#define IDM_CONTEXT             68

/* Icons, cursor, bitmaps, sound. */
#define IDI_PROGRAM             101
#define IDC_SPLITTER            115
#define IDI_VIEW                117
#define IDB_ROTATE              130
#define IDB_RESETGOTO           137
#define IDB_GRIDLOCK            138
#define IDB_ZOOM                135
#define IDB_ALIGN               142
#define IDB_CAMERA              145
/* With 152 to 157 in use, only 158 is free before IDB_BANNER. */
#define IDB_STARTUP_FIRST       152     /* the six Getting Started pictures, 152 to 157 */
#define IDB_BANNER              159
#define IDB_SPLASH              160
#define IDW_HOVER               168

/* Dialogs. The About box is the named resource "ABOUTBOX". */
#define IDD_WINDOWS             123
#define IDD_STARTUP             131
#define IDD_SPLASH              161

/* About box. */
#define IDC_ABOUT_COMPANY       100
#define IDC_ABOUT_PRODUCT       101
#define IDC_ABOUT_VERSION       102
#define IDC_ABOUT_RENDERER      1000

/* Splash. */
#define IDC_SPLASH_PICTURE      1023

/* Windows dialog. */
#define IDC_WINDOWS_LIST        1000
/* Same number as IDC_ABOUT_RENDERER. Control ids need to differ only within one dialog. */
#define IDC_WINDOWS_ACTIVATE    1001
#define IDC_WINDOWS_LABEL       1002
#define IDC_WINDOWS_SAVE        3
/* Esc reaches a dialog as IDCANCEL, which is 2, so it arrives under a different id from this
   button. */
#define IDC_WINDOWS_CLOSE       4
#define IDC_WINDOWS_HELP        9

/* Getting Started. The choices 1001 to 1006 are also the hidden buttons under the pictures. */
#define IDC_STARTUP_CHOICE_FIRST  1001
/* The label ids are not one run: 1013 to 1017, then 1019, since 1018 is IDC_STARTUP_DONTSHOW. A
   label's id therefore can't be had by adding a choice's index to 1013. */
#define IDC_STARTUP_LABEL_TEMPLATE 1013
#define IDC_STARTUP_LABEL_BLANK   1014
#define IDC_STARTUP_LABEL_PLAN    1015
#define IDC_STARTUP_LABEL_OPEN    1016
#define IDC_STARTUP_LABEL_TOUR    1017
#define IDC_STARTUP_DONTSHOW      1018
#define IDC_STARTUP_LABEL_HELP    1019
#define IDC_STARTUP_CLOSE         1020
#define IDC_STARTUP_PICTURE_FIRST 1048  /* 1048 to 1053 */
#define IDC_STARTUP_DESCRIPTION   1054
#define IDC_STARTUP_BANNER        1055

/* Commands (menu items, accelerators, toolbar). */
#define CMD_FILE_NEW            100
#define CMD_FILE_OPEN           101
#define CMD_FILE_CLOSE          102
#define CMD_FILE_SAVE           103
#define CMD_FILE_SAVEAS         104
/* worldwin's ids.h defines this name as 40001, so a source file that includes both headers gets a
   macro redefinition. */
#define CMD_FILE_PROPERTIES     105
#define CMD_FILE_PAGESETUP      106
#define CMD_FILE_PRINT          108
#define CMD_FILE_EXIT           109
#define CMD_FILE_HISTORY_FIRST  111
#define CMD_FILE_HISTORY_LAST   115
#define CMD_EDIT_UNDO           200
#define CMD_EDIT_CUT            202
#define CMD_EDIT_COPY           203
#define CMD_EDIT_PASTE          204
#define CMD_EDIT_DELETE         206
#define CMD_EDIT_SELECTALL      207
/* The range 210 to 215 includes CMD_EDIT_SCENE and CMD_EDIT_VIEW, so a test for the whole range
   catches those two as well. */
#define CMD_EDIT_OBJECT_FIRST   210
#define CMD_EDIT_SCENE          211
#define CMD_EDIT_VIEW           212
#define CMD_EDIT_OBJECT_LAST    215
#define CMD_EDIT_LOCK           216
#define CMD_EDIT_GOTO           217
#define CMD_EDIT_PROPERTIES     218
#define CMD_VIEW_TOOLBAR        301
#define CMD_VIEW_STATUSBAR      302
#define CMD_VIEW_LIGHTS         303
#define CMD_VIEW_GRID           305
#define CMD_VIEW_OBJECT         311
#define CMD_VIEW_CATALOG        312
#define CMD_VIEW_REPORT         313
#define CMD_VIEW_RESET          314
#define CMD_VIEW_CIRCLEPATH     315
#define CMD_WINDOW_CASCADE      500
#define CMD_WINDOW_TILE         501
#define CMD_WINDOW_ARRANGE      502
#define CMD_WINDOW_CLOSEALL     503
#define CMD_WINDOW_WINDOWS      510
/* Room for nine windows, 511 to 519. CMD_WINDOW_WINDOWS at 510 lies just outside the range. */
#define CMD_WINDOW_FIRST        511
#define CMD_WINDOW_LAST         519
#define CMD_HELP_INDEX          600
#define CMD_HELP_TOPICS         601
#define CMD_HELP_WEB            602
#define CMD_HELP_CATALOG        603
#define CMD_HELP_ABOUT          604
#define CMD_INSERT_SCENE        800
#define CMD_INSERT_VIEW         801
#define CMD_INSERT_LIGHT        802
#define CMD_INSERT_MATERIAL     803
#define CMD_TOOLS_OPTIONS       901
#define CMD_TOOLS_GRID          902
#define CMD_TOOLS_CAMERA        903
#define CMD_TOOLS_ALIGN_GRID    904
#define CMD_TOOLS_ALIGN_PART    905
#define CMD_TOOLS_ALIGN_SMART   906
#define CMD_TOOLS_FLOORPLAN     907
/* Also the number of IDC_STARTUP_CHOICE_FIRST. Both arrive as WM_COMMAND, and only the window that
   receives the message tells them apart. */
#define CMD_ROTATE              1001
#define CMD_ROTATE90            1002
#define CMD_ZOOM_BOX            1100
#define CMD_ZOOM_UP             1101
#define CMD_ZOOM_DOWN           1102
#define CMD_ALIGN_GRID          1103
#define CMD_ALIGN_PART          1104
#define CMD_ALIGN_SMART         1105
#define CMD_LOCK                1106
#define CMD_PRINT_BUTTON        1107
#define CMD_VIEW_BOX            1200
#define CMD_PATH_FIRST          32000
#define CMD_PATH_LAST           32009
/* Above 32767, so the id turns negative in a signed 16-bit variable: 40034 becomes -25502. Compare
   it as a WORD or a wider type. */
#define CMD_FILE_IMPORTIMAGE    40034
#define CMD_FILE_OPENCATALOG    40035
#define CMD_HELP_TOUR           40039
#define CMD_HELP_STARTUP        40040

#endif
