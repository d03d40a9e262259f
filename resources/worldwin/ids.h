/* Resource ids and menu commands of worldwin.dll, shared by its resource script and its code. */
#ifndef WORLDWIN_IDS_H
#define WORLDWIN_IDS_H

/* Strings: the five class names, then the messages. */
#define IDS_WORLD_CLASS         77
#define IDS_TABBAR_CLASS        78
#define IDS_TABPAGE_CLASS       79
#define IDS_NOTEBOOK_CLASS      80
#define IDS_TREEVIEW_CLASS      81
#define IDS_NO_NOTEBOOK         82
#define IDS_NO_MEMORY           83
#define IDS_NO_OBJECT_VIEW      84
#define IDS_NO_TABBAR           85
#define IDS_NO_TABPAGE          86
#define IDS_NO_TREEVIEW         87
#define IDS_NO_WORLD_CLASS      88
#define IDS_NO_NOTEBOOK_CLASS   89
#define IDS_NO_TABBAR_CLASS     90
#define IDS_NO_TABPAGE_CLASS    91
#define IDS_NO_STRING           92
#define IDS_NO_TREEVIEW_CLASS   93
#define IDS_NO_FONT             94
#define IDS_NO_SELECT_FONT      95
#define IDS_TITLE               96
#define IDS_FIRST_TAB           97
#define IDS_DELETE_QUESTION     99

/* Bitmaps and their masks. */
#define IDB_RING                103
#define IDB_RING_MASK           105
#define IDB_GLYPHS              128
#define IDB_GLYPHS_MASK         131

/* Cursors. */
#define IDC_GRAB                126
#define IDC_GRABBING            127
#define IDC_SPLIT               132

/* Icons. */
#define IDI_CATALOG             134
#define IDI_LIGHT               135
#define IDI_VIEW                142
#define IDI_ITEM                143
#define IDI_SPOTLIGHT           144
#define IDI_POINTLIGHT          145
#define IDI_DIRECTIONALLIGHT    146

/* The context menus: popups by position. */
#define IDM_CONTEXT             148
#define POPUP_NOTEBOOK          0
#define POPUP_TREELIST          1
#define POPUP_OBJECT            2

#define CMD_FILE_PROPERTIES     40001
#define CMD_OBJECT_VIEW         40002
#define CMD_OBJECT_CATALOG      40003
#define CMD_OBJECT_PROPERTIES   40004
#define CMD_OBJECT_COPY         40005
#define CMD_OBJECT_DELETE       40006

#endif
