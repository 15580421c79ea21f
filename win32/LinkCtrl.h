// Hyperlink buttons of the About box: push buttons from the template, drawn as links
// (underlined, link colour, visited colour once clicked, hand cursor, tooltip), that open
// their address through the shell.
#pragma once

#include <functional>
#include <string>

#include "platform/WindowsApi.h"

// Opens an address for the link buttons, hOwner being the clicked button. The default hands
// it to ShellExecuteExW with the verb "open" (mail program or browser); tests put a recorder
// in its place. An empty function restores the default.
using ShellOpener = std::function<void(HWND hOwner, const std::wstring& strAddress)>;
void SetShellOpener(ShellOpener opener);

// A button drawn as a hyperlink. The dialog that holds it hands it WM_DRAWITEM.
class CMFCLinkCtrl {
public:
    CMFCLinkCtrl() = default;
    virtual ~CMFCLinkCtrl();
    CMFCLinkCtrl(const CMFCLinkCtrl&) = delete;
    CMFCLinkCtrl& operator=(const CMFCLinkCtrl&) = delete;

    // Takes over control nID of hDialog: PreSubclassWindow configures it, then its
    // messages come here first. False when there is no such control.
    bool SubclassDlgItem(UINT nID, HWND hDialog);

    void SetURL(std::wstring strURL) { m_strURL = std::move(strURL); }
    const std::wstring& GetURL() const { return m_strURL; }
    void SetURLPrefix(std::wstring strPrefix) { m_strURLPrefix = std::move(strPrefix); }
    const std::wstring& GetURLPrefix() const { return m_strURLPrefix; }
    void SetTooltip(const std::wstring& strTip);
    const std::wstring& GetTooltip() const { return m_strTooltip; }
    // Sizes the button to its one-line text in the dialog's font; the top-left corner stays.
    void SizeToContent();

    bool IsVisited() const { return m_bVisited; }
    // Draws the button (from the dialog's WM_DRAWITEM for this control).
    void DrawItem(const DRAWITEMSTRUCT& item);

    HWND m_hWnd = nullptr;

protected:
    // Called as the control is taken over; the base makes the button owner-drawn.
    virtual void PreSubclassWindow();

    std::wstring m_strURL;
    std::wstring m_strURLPrefix;
    std::wstring m_strTooltip;
    bool m_bVisited = false;
    bool m_bHover = false;
    bool m_bDefault = false;  // the dialog's default button while it has the focus

private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR nId, DWORD_PTR pData);
    HFONT LinkFont();

    HWND m_hTooltip = nullptr;
    HFONT m_hLinkFont = nullptr;
    HFONT m_hLinkFontBase = nullptr;  // the font m_hLinkFont was made from
};

// Our click handling: opens the address and marks the link visited.
class CMyMFCLinkCtrl : public CMFCLinkCtrl {
public:
    // The click (the dialog hands BN_CLICKED of this control here). Returns TRUE: the click
    // is handled and goes no further.
    BOOL OnClicked();
};

// The support e-mail address with a prepared subject and body.
class CMyMFCEmailCtrl : public CMyMFCLinkCtrl {
protected:
    void PreSubclassWindow() override;
};

// The product web page.
class CMyMFCHtmlCtrl : public CMyMFCLinkCtrl {
protected:
    void PreSubclassWindow() override;
};

// The addresses the build was configured with.
std::wstring SupportEmailAddress();
std::wstring ProductWebPage();
