/*
 * Ties icon and texts to fixed numbers, as macros because the resource compiler understands no C++
 * constants or enums.
 */
#pragma once
// Resource ids of QSUnInstall.exe.

#define IDI_UNINSTALL_ICON 128

#define IDS_UNINSTALL_TITLE 1
#define IDS_PRODUCT_NAME 2
#define IDS_CONFIRM_REMOVAL 3
#define IDS_REMOVING 4
#define IDS_USAGE 5
#define IDS_FINISHED 6
#define IDS_FINISHED_RESTART 7
#define IDS_FINISHED_WITH_ERRORS 8
#define IDS_ROLLING_BACK 9
