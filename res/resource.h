#pragma once
// Resource ids of the launcher.

#define IDI_LOADER 210
#define IDI_UPDATE 255
#define IDD_UPDATE_BOX 129
