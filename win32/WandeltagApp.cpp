// Start sequence of the Windows program.
#include "win32/WandeltagApp.h"

#include <commctrl.h>
#include <objbase.h>

#include "core/Profile.h"
#include "core/Undo.h"
#include "win32/DlgAuswahl.h"
#include "win32/Win32JobDialogView.h"

CWandeltagApp::CWandeltagApp(OsLayer& os) : m_os(os) {}

CWandeltagApp::~CWandeltagApp()
{
    if (m_bComReady)
        CoUninitialize();
}

int CWandeltagApp::Run()
{
    // Big folders: previews are built away from the window, which never waits for them,
    // and a folder changed on disk shows its new state.
    Win32JobDialogView::SetBackgroundPreviews(true);
    InitInstance();
    return 0;
}

void CWandeltagApp::PrepareStart()
{
    // The result is of no use: without the classes the dialogs fail to open all the same.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES | ICC_DATE_CLASSES;
    InitCommonControlsEx(&controls);

    // The folder picker of the job dialogs is a COM object, and the shell opens the About
    // box's links best with COM ready on this thread.
    if (!m_bComReady)
        m_bComReady =
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));

    // U3_APP_DATA_PATH, else APPDATA\<base name>: a program started from a USB stick keeps
    // its settings there.
    InitProfileName(m_os);
    // A run cut off by a crash or a kill may have left a file under two names.
    RecoverCutOffRuns(m_os);
}

BOOL CWandeltagApp::InitInstance()
{
    PrepareStart();

    CDlgAuswahl dlg(m_os);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
