/* Resource ids of the utility library's own dialogs. */
#ifndef BASELIB_DIALOGRES_H
#define BASELIB_DIALOGRES_H

/* Print Options: what a view's page shows, after the system's print dialog. */
#define IDD_PRINT_OPTIONS       100
#define IDC_PRINT_TITLES        1001
#define IDC_PRINT_SCREEN        1002
#define IDC_PRINT_HIGH          1003
#define IDC_PRINT_SIZE          1004
#define IDC_PRINT_LEFT          1005
#define IDC_PRINT_HCENTER       1006
#define IDC_PRINT_RIGHT         1007
#define IDC_PRINT_TOP           1008
#define IDC_PRINT_VCENTER       1009
#define IDC_PRINT_BOTTOM        1010

#endif
