// Ids of the Scene, View, Properties and Scale and Grid dialogs and their controls
// (resources/kvengine_sceneview.rc).
#ifndef KVENGINE_SCENEDIALOGS_H
#define KVENGINE_SCENEDIALOGS_H

// Asks an editor dialog to check the edit box whose id is in wParam; nonzero refuses it.
#ifndef EDM_VALIDATE
#define EDM_VALIDATE (WM_USER + 1)
#endif

// One id for the Help button, shared by the dialogs here; IDC_PROPS_HELP is another name for it.
#define IDC_HELP_BUTTON         57670

#define IDD_VIEW_EDITOR         106
#define IDC_VIEW_NAME           1026
#define IDC_VIEW_TYPE           1000
#define IDC_VIEW_GROUP          1055
#define IDC_VIEW_LENS_LABEL     1056
#define IDC_VIEW_LENS           1028
#define IDC_VIEW_LENS_TYPE_LABEL 1057
#define IDC_VIEW_LENS_TYPE      1047
#define IDC_VIEW_ZOOM_LABEL     1058
#define IDC_VIEW_ZOOM           1048
#define IDC_VIEW_COLLISION      1018
#define IDC_VIEW_PARALLEL       1002
#define IDC_VIEW_APPLY          1021

// Control ids need to be unique only within one dialog: 1018 is the swatch here, but also
// IDC_VIEW_COLLISION and IDC_PROPS_MORE. Handle them only in the procedure of their own dialog.
#define IDD_SCENE_EDITOR        107
#define IDC_SCENE_NAME          1030
#define IDC_SCENE_INFO          1054
#define IDC_SCENE_COLOR         1016
#define IDC_SCENE_SWATCH        1018
// The same value as the system's IDIGNORE. It must stay clear of IDOK (1) and IDCANCEL (2), which
// SceneCommand handles in the same switch.
#define IDC_SCENE_COLORS        5
#define IDC_SCENE_PREVIEW       1002
#define IDC_SCENE_IMAGE         1017
#define IDC_SCENE_IMAGES        1037
#define IDC_SCENE_SHOW_PREVIEW  1038
// The three quality radios are 1003, 1004 and 1036. A range from 1003 to 1036 would also take in
// other controls, such as IDC_SCENE_APPLY (1012) and IDC_SCENE_IMAGE (1017), so CheckRadioButton
// does not suit them.
#define IDC_SCENE_SMOOTH        1003
#define IDC_SCENE_FLAT          1004
#define IDC_SCENE_WIRE          1036
#define IDC_SCENE_SMOOTHING     1020
#define IDC_SCENE_APPLY         1012

#define IDD_SCALE_GRID          110
#define IDC_SCALE_STANDARD      1019
#define IDC_SCALE_PRESETS       1021
#define IDC_SCALE_CUSTOM        1020
#define IDC_SCALE_PAPER_LENGTH  1025
#define IDC_SCALE_PAPER_UNIT    1022
#define IDC_SCALE_WORLD_LENGTH  1026
#define IDC_SCALE_WORLD_UNIT    1023
#define IDC_GRID_SUBDIVIDE      1027
#define IDC_GRID_SUBDIVISIONS   1029
#define IDC_GRID_SNAP           1028

#define IDD_PROPERTIES          115
#define IDC_PROPS_NAME          1026
#define IDC_PROPS_AUTHOR        1027
#define IDC_PROPS_INFO          1056
#define IDC_PROPS_URL           1029
#define IDC_PROPS_COPYRIGHT     1028
#define IDC_PROPS_VERSION       1030
#define IDC_PROPS_FILENAME      1053
#define IDC_PROPS_MORE          1018
#define IDC_PROPS_WEB           1017
#define IDC_PROPS_HELP          IDC_HELP_BUTTON

#endif
