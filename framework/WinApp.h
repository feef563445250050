#pragma once
// The application object and the program's start-up: argument text, code
// page, error mode, then InitInstance once; exit code 0 in every case.

#include "framework/CmdTarget.h"

#include <windows.h>

class CWinApp : public CCmdTarget {
public:
    // Registers the object as the application.
    CWinApp();
    ~CWinApp() override;

    // The whole program. No message loop follows, whatever it returns: the
    // applications this framework serves have no main window.
    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // Argument text: the command line less the program's name, never null.
    const char* m_lpCmdLine = "";
};

CWinApp* AfxGetApp();

// The framework's start-up and run of the registered application.
int AfxWinMain();
