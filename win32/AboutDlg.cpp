// The About box.
#include "win32/AboutDlg.h"

#include <vector>

#include "core/Version.h"
#include "win32/AppResource.h"

// Shows the running program's file version in the box and passes drawing and clicks on to the two
// link buttons. OnInitDialog binds the controls first and then fills the version label from
// GetFileVersionText. From then on OnMessage picks the button object by control id and returns
// false for whatever belongs to neither button.
CAboutDlg::CAboutDlg(HWND hParent) : CTemplateDialog(IDD_ABOUTBOX, hParent) {}

std::wstring CAboutDlg::GetFileVersionText()
{
    // Long enough for any path the system can give (long paths included).
    std::vector<wchar_t> path(32768);
    const DWORD nLength = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path cut short is reported by a length equal to the buffer size, so only a smaller one is
    // complete.
    if (nLength == 0 || nLength >= path.size())
        return {};
    return GetFileVersionText(std::wstring(path.data(), nLength));
}

std::wstring CAboutDlg::GetFileVersionText(const std::wstring& strPath)
{
    DWORD nHandle = 0;
    const DWORD nSize = GetFileVersionInfoSizeW(strPath.c_str(), &nHandle);
    if (nSize == 0)
        return {};
    std::vector<BYTE> info(nSize);
    if (!GetFileVersionInfoW(strPath.c_str(), 0, nSize, info.data()))
        return {};
    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT nFixedSize = 0;
    // The root block is the fixed version data. pFixed points into info, so it is valid only as
    // long as that vector lives.
    if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&pFixed), &nFixedSize) ||
        !pFixed || nFixedSize < sizeof(VS_FIXEDFILEINFO))
        return {};
    // Each DWORD packs two numbers, the high word first: 0x00010002 and 0x00030004 stand for
    // 1,2,3,4.
    const std::u16string strText =
        FormatFileVersion(FileVersion{pFixed->dwFileVersionMS, pFixed->dwFileVersionLS});
    // char16_t and wchar_t are distinct types of the same width on Windows, so the text is copied
    // unit by unit.
    return std::wstring(strText.begin(), strText.end());
}

BOOL CAboutDlg::OnInitDialog()
{
    m_staticVersion = GetDlgItem(m_hWnd, IDC_STATIC_VERSION);
    m_btnEmail.SubclassDlgItem(IDC_BTN_EMAIL, m_hWnd);
    m_btnWeb.SubclassDlgItem(IDC_BTN_WEB, m_hWnd);
    SetWindowTextW(m_staticVersion, GetFileVersionText().c_str());
    return TRUE;
}

bool CAboutDlg::OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, INT_PTR& nResult)
{
    if (nMsg == WM_DRAWITEM) {
        const auto* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (pItem->CtlID == IDC_BTN_EMAIL)
            m_btnEmail.DrawItem(*pItem);
        else if (pItem->CtlID == IDC_BTN_WEB)
            m_btnWeb.DrawItem(*pItem);
        else
            return false;
        nResult = TRUE;
        return true;
    }
    if (nMsg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDC_BTN_EMAIL)
            nResult = m_btnEmail.OnClicked();
        else if (LOWORD(wParam) == IDC_BTN_WEB)
            nResult = m_btnWeb.OnClicked();
        else
            return false;
        return true;
    }
    return false;
}
