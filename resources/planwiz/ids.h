/* Resource and control ids of planwiz.dll, shared by its resource script and its code. */
#ifndef PLANWIZ_IDS_H
#define PLANWIZ_IDS_H

/* Strings. */
#define IDS_EXIT_QUESTION       1
#define IDS_TITLE               2
#define IDS_ELEVATION_LOW       3
#define IDS_ELEVATION_HIGH      4
#define IDS_CEILING_LOW         5
#define IDS_CEILING_HIGH        6
#define IDS_FLOOR_THIN          7
#define IDS_FLOOR_THICK         8
#define IDS_WALL_THIN           9
#define IDS_WALL_THICK          10
#define IDS_WINDOW_TALL         13
#define IDS_WINDOW_SHORT        14
#define IDS_WINDOW_WIDE         15
#define IDS_WINDOW_NARROW       16
#define IDS_DOOR_TALL           17
#define IDS_DOOR_SHORT          18
#define IDS_DOOR_WIDE           19
#define IDS_DOOR_NARROW         20

/* Pages, in the order a run shows them, and the property dialogs. */
#define IDD_WELCOME             101
#define IDD_TYPE                102
#define IDD_SIZE                103
#define IDD_SHAPE               104
#define IDD_UNITS               105
#define IDD_HEIGHTS             107
#define IDD_EDITOR              108
#define IDD_READY               109
#define IDD_COMPLETED           110
#define IDD_MATERIALS           130
#define IDD_WINDOW              135
#define IDD_DOOR                136
#define IDD_WALL                137
#define IDD_DETAIL              138

/* Buttons every page has, and what pages end with. */
#define IDC_NEXT                1003
#define IDC_PREV                1004
#define IDC_CONTINUE            1007

/* Page 102. */
#define IDC_HOME                1000
#define IDC_OFFICE              1001
#define IDC_PLAN_NAME           1034
/* Page 105. */
#define IDC_UNITS               1008
#define IDC_GRID                1006
/* Page 103. */
#define IDC_SIZES               1011
#define IDC_SIZE_WIDTH          1005
#define IDC_SIZE_DEPTH          1009
#define IDC_SIZE_UNIT           1010
/* Page 104: the shape list and the variant buttons in position order. */
#define IDC_SHAPES              1002
#define IDC_VARIANT1            1000
#define IDC_VARIANT2            1001
#define IDC_VARIANT3            1005
#define IDC_VARIANT4            1006
/* Page 107. */
#define IDC_ELEVATION           1019
#define IDC_CEILING             1002
#define IDC_FLOOR_THICKNESS     1006
#define IDC_WALL_THICKNESS      1007
#define IDC_ELEVATION_UNIT      1017
#define IDC_CEILING_UNIT        1016
#define IDC_FLOOR_UNIT          1018
#define IDC_WALL_UNIT           1021
#define IDC_RESET               1020
/* Page 130. */
#define IDC_FLOOR_MATERIAL      1022
#define IDC_CEILING_MATERIAL    1005
#define IDC_WALL_MATERIAL       1007
/* Page 108: tool buttons, workspace, status and readouts with their labels. */
#define IDC_TOOL_SELECTION      1007
#define IDC_TOOL_WALL           1000
#define IDC_TOOL_CORNER         1005
#define IDC_TOOL_WINDOW         1001
#define IDC_TOOL_DOOR           1002
#define IDC_WORKSPACE           1006
#define IDC_STATUS              1023
#define IDC_READ_START          1024
#define IDC_READ_MOUSE          1025
#define IDC_READ_CHANGE         1026
#define IDC_READ_LENGTH         1027
#define IDC_LABEL_START         1037
#define IDC_LABEL_MOUSE         1038
#define IDC_LABEL_CHANGE        1039
#define IDC_LABEL_LENGTH        1040
#define IDC_EDITOR_HELP         1041
/* Page 138. */
#define IDC_DETAIL_LOW          1036
#define IDC_DETAIL_NORMAL       1037
#define IDC_DETAIL_HIGH         1038
/* Dialogs 135-137. */
#define IDC_WINDOW_HEIGHT       1024
#define IDC_WINDOW_WIDTH        1025
#define IDC_HEIGHT_UNIT         1026
#define IDC_WIDTH_UNIT          1027
#define IDC_DOOR_HEIGHT         1029
#define IDC_DOOR_WIDTH          1030
#define IDC_WALL_MATERIALS      1007
#define IDC_WALL_WIDTH          1031
#define IDC_WALL_WIDTH_UNIT     1032

/* Icons: the 26 shape variants carry their numbers from the shape table. */
#define IDI_TOOL_SELECTION      126
#define IDI_TOOL_WALL           111
#define IDI_TOOL_CORNER         125
#define IDI_TOOL_WINDOW         112
#define IDI_TOOL_DOOR           113
#define IDI_PAGE_PLAN           155
#define IDI_PAGE_RULER          156
#define IDI_PAGE_SIZE           157
#define IDI_PAGE_SHAPE          158
#define IDI_PAGE_HEIGHTS        159
#define IDI_PAGE_MATERIALS      160
#define IDI_PAGE_SHAPE2         162
#define IDI_EDITOR_SMALL        163

/* Bitmaps. */
#define IDB_WELCOME             146
#define IDB_COMPLETED           161

/* Cursors: the tools', and those over a corner, a wall, an opening's end and an opening. */
#define IDC_CUR_WALL            1000
#define IDC_CUR_CORNER_TOOL     1001
#define IDC_CUR_WINDOW          1002
#define IDC_CUR_DOOR            1003
#define IDC_CUR_ON_CORNER       133
#define IDC_CUR_ON_WALL         1004
#define IDC_CUR_ON_END          1005
#define IDC_CUR_ON_OPENING      1006

#endif
