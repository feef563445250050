#pragma once
// Resource ids of the launcher.

#define IDD_UPDATE_BOX 129
// The update box's progress bar and file name, added when it is created.
#define IDC_UPDATE_PROGRESS 1001
#define IDC_UPDATE_FILE 1002
#define IDI_LOADER 210
#define IDI_UPDATE 255
// Icon groups that the executable carries but no code uses.
#define IDI_FOLDER 281
#define IDI_DOCUMENT 288
#define IDI_CHECK 588
#define IDI_STOP 607
#define IDI_DOWNLOAD 610
#define IDI_INFO 611
#define IDI_LOCK 613

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
