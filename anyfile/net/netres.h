// Resource ids of the Internet Transfer dialog and its title.
#ifndef ANYFILE_NET_NETRES_H
#define ANYFILE_NET_NETRES_H

#define IDD_TRANSFER            101
#define IDC_TRANSFER_PROGRESS   1000
#define IDC_TRANSFER_SIZE       1001
#define IDC_TRANSFER_REMAINING  1002
#define IDC_TRANSFER_RATE       1003
#define IDC_TRANSFER_DONE       1004
#define IDC_TRANSFER_ELAPSED    1005
#define IDC_TRANSFER_RECEIVING  1006
#define IDC_TRANSFER_WAITING    1007
#define IDC_TRANSFER_LOOKING    1008
#define IDS_TRANSFER_TITLE      40

#endif
