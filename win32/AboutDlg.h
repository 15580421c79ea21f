// The About box: program icon, version from the executable's own version resource, copyright,
// and the two link buttons (support e-mail, product web page).
#pragma once

#include <string>

#include "win32/LinkCtrl.h"
#include "win32/TemplateDialog.h"

class CAboutDlg : public CTemplateDialog {
public:
    explicit CAboutDlg(HWND hParent = nullptr);

    // "%d,%d,%d,%d" of the fixed file version in the version resource of the running program;
    // empty when it has none that can be read.
    static std::wstring GetFileVersionText();
    // The same for the executable or library at strPath.
    static std::wstring GetFileVersionText(const std::wstring& strPath);

    HWND m_staticVersion = nullptr;
    CMyMFCEmailCtrl m_btnEmail;
    CMyMFCHtmlCtrl m_btnWeb;

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, INT_PTR& nResult) override;
};
