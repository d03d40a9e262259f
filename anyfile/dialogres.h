// Resource ids of the file dialogs' templates and texts and of the save option dialogs.
#ifndef ANYFILE_DIALOGRES_H
#define ANYFILE_DIALOGRES_H

// Child templates of the common open and save dialogs.
#define IDD_FILE_OPEN           102
#define IDD_FILE_SAVE           103
#define IDC_OPEN_INTERNET       3001
#define IDC_SAVE_INTERNET       3002
#define IDC_SAVE_OPTIONS        1007

// VRML Options.
#define IDD_VRML_OPTIONS        104
#define IDC_VRML_TEXTURES       1018
#define IDC_VRML_MAPPING        1019
#define IDC_VRML_NORMALS        1020
#define IDC_VRML_ENTIRE         1001
#define IDC_VRML_SELECTED       1002
#define IDC_VRML_LIGHT          1062
#define IDC_VRML_LIGHT_SPIN     1061
#define IDC_VRML_LIGHT_RESET    1015
#define IDC_VRML_AMBIENT        1063
#define IDC_VRML_AMBIENT_SPIN   1060
#define IDC_VRML_AMBIENT_RESET  1016
#define IDC_VRML_HELP           1022

// HTML Options.
#define IDD_HTML_OPTIONS        105
#define IDC_HTML_TITLE          1028
#define IDC_HTML_HEADING        1029
#define IDC_HTML_TEXT           1030
#define IDC_HTML_JPEG           1001
#define IDC_HTML_VRML1          1002
#define IDC_HTML_VRML2          1003
#define IDC_HTML_WIDTH          1009
#define IDC_HTML_HEIGHT         1010
#define IDC_HTML_HELP           1011
#define IDC_HTML_ADVANCED       1016

// Texts of the file dialogs: the labels of the filter lists, the save dialog's options button
// for each file type and the caption of its question.
#define IDS_FILTER_DEFAULT      10
#define IDS_FILTER_PROJECT      11
#define IDS_FILTER_CATALOG      12
#define IDS_FILTER_SHORTCUT     13
#define IDS_FILTER_ALL          14
#define IDS_FILTER_TEMPLATE     15
#define IDS_FILTER_HTML         16
#define IDS_FILTER_VRML1        17
#define IDS_FILTER_VRML2        18
#define IDS_FILTER_BMP          19
#define IDS_FILTER_JPEG         20
#define IDS_FILE_OPTIONS        30
#define IDS_HTML_OPTIONS        31
#define IDS_VRML_OPTIONS        32
#define IDS_SAVE_AS             33

#endif
