#pragma once
// Resource ids of the single-file release's program.

#define IDI_SINGLE_FILE_ICON 128

#define IDS_TITLE 1
#define IDS_DAMAGED 2
#define IDS_UNPACK_FAILED 3
#define IDS_START_FAILED 4
