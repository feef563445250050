#pragma once
// The launcher's application object: its start-up call is the whole run
// (update check, then the start of the main program), and it always reports
// failure so that no message loop runs and the process ends with exit code 0.

#include "framework/WinApp.h"

class CLoaderApp : public CWinApp {
public:
    CLoaderApp() = default;
    ~CLoaderApp() override;
    BOOL InitInstance() override;
};
