// The Windows program's shell: the mode selection and About templates as compiled into the
// program, the string table, the system menu, the About box's version and links, the mode
// selection's OK and Cancel, and where the start puts the settings. Needs an X server under
// Wine (scripts/test-windows.sh starts one).
#include <gtest/gtest.h>

#include "platform/WindowsApi.h"

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Profile.h"
#include "core/StringTable.h"
#include "platform/OsLayer.h"
#include "win32/AboutDlg.h"
#include "win32/AppResource.h"
#include "win32/DlgAuswahl.h"
#include "win32/LinkCtrl.h"
#include "win32/WandeltagApp.h"

namespace {

std::wstring Text(HWND hWnd)
{
    wchar_t buffer[1024] = {};
    GetWindowTextW(hWnd, buffer, 1024);
    return buffer;
}

std::wstring ClassOf(HWND hWnd)
{
    wchar_t buffer[256] = {};
    GetClassNameW(hWnd, buffer, 256);
    return buffer;
}

// A rectangle in dialog units as the dialog manager places a control, in pixels of the
// dialog's client area: position and size are each converted on their own.
RECT Mapped(HWND hDialog, int x, int y, int cx, int cy)
{
    RECT at{x, y, 0, 0};
    RECT size{0, 0, cx, cy};
    MapDialogRect(hDialog, &at);
    MapDialogRect(hDialog, &size);
    return RECT{at.left, at.top, at.left + size.right, at.top + size.bottom};
}

RECT ClientRectOf(HWND hControl)
{
    RECT rect{};
    GetWindowRect(hControl, &rect);
    MapWindowPoints(nullptr, GetParent(hControl), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// ---------------------------------------------------------------------------------------
// The templates as the resource compiler wrote them (DLGTEMPLATEEX).

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr WORD kButton = 0x80;
constexpr WORD kStatic = 0x82;
constexpr DWORD kNoId = 0xFFFFFFFF;  // -1: a label without number

struct TemplateItem {
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD nId = 0;
    WORD nClassAtom = 0;  // 0x80 button, 0x82 static
    std::wstring strText;
    WORD nTextOrdinal = 0;  // a resource number in place of a text (icon)
};

struct DialogTemplate {
    DWORD dwStyle = 0, dwExStyle = 0;
    short cx = 0, cy = 0;
    std::wstring strCaption;
    WORD nPointSize = 0;
    std::wstring strFont;
    std::vector<TemplateItem> items;
};

class TemplateReader {
public:
    explicit TemplateReader(const BYTE* p) : m_p(p) {}
    WORD Word()
    {
        WORD w;
        memcpy(&w, m_p, 2);
        m_p += 2;
        return w;
    }
    DWORD Dword()
    {
        DWORD d;
        memcpy(&d, m_p, 4);
        m_p += 4;
        return d;
    }
    std::wstring String()
    {
        std::wstring s;
        for (WORD c = Word(); c != 0; c = Word()) s.push_back(static_cast<wchar_t>(c));
        return s;
    }
    // A string or a resource number (0xFFFF followed by the number).
    void StringOrOrdinal(std::wstring& s, WORD& nOrdinal)
    {
        WORD first;
        memcpy(&first, m_p, 2);
        if (first == 0xFFFF) {
            Word();
            nOrdinal = Word();
        } else {
            s = String();
        }
    }
    void AlignDword()
    {
        while (reinterpret_cast<uintptr_t>(m_p) % 4) ++m_p;
    }

private:
    const BYTE* m_p;
};

// The template with its German language tag; fails the test when there is none.
DialogTemplate LoadTemplate(UINT nId)
{
    DialogTemplate result;
    HRSRC hRes = FindResourceExW(nullptr, MAKEINTRESOURCEW(5) /*RT_DIALOG*/, MAKEINTRESOURCEW(nId),
                                 MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
    EXPECT_NE(hRes, nullptr) << "no German template " << nId;
    if (!hRes)
        return result;
    TemplateReader r(static_cast<const BYTE*>(LockResource(LoadResource(nullptr, hRes))));
    EXPECT_EQ(r.Word(), 1);       // dlgVer
    EXPECT_EQ(r.Word(), 0xFFFF);  // signature of the extended form
    r.Dword();                    // help id
    result.dwExStyle = r.Dword();
    result.dwStyle = r.Dword();
    const WORD nItems = r.Word();
    r.Word();
    r.Word();
    result.cx = static_cast<short>(r.Word());
    result.cy = static_cast<short>(r.Word());
    std::wstring strMenu, strClass;
    WORD nOrdinal = 0;
    r.StringOrOrdinal(strMenu, nOrdinal);
    r.StringOrOrdinal(strClass, nOrdinal);
    result.strCaption = r.String();
    if (result.dwStyle & DS_SETFONT) {
        result.nPointSize = r.Word();
        r.Word();  // weight
        r.Word();  // italic, charset
        result.strFont = r.String();
    }
    for (WORD i = 0; i < nItems; ++i) {
        r.AlignDword();
        TemplateItem item;
        r.Dword();  // help id
        item.dwExStyle = r.Dword();
        item.dwStyle = r.Dword();
        item.x = static_cast<short>(r.Word());
        item.y = static_cast<short>(r.Word());
        item.cx = static_cast<short>(r.Word());
        item.cy = static_cast<short>(r.Word());
        item.nId = r.Dword();
        // The class by number, or by name (as some resource compilers write it).
        std::wstring strClassName;
        r.StringOrOrdinal(strClassName, item.nClassAtom);
        if (_wcsicmp(strClassName.c_str(), L"Button") == 0)
            item.nClassAtom = kButton;
        else if (_wcsicmp(strClassName.c_str(), L"Static") == 0)
            item.nClassAtom = kStatic;
        r.StringOrOrdinal(item.strText, item.nTextOrdinal);
        const WORD nExtra = r.Word();
        for (WORD k = 0; k < nExtra; ++k) r.Word();  // (never used by these templates)
        result.items.push_back(item);
    }
    return result;
}

struct TemplateCase {
    const char* pszName;
    UINT nId;
    const wchar_t* pszCaption;
    short cx, cy;
    DWORD dwStyle, dwExStyle;
    std::vector<TemplateItem> items;
};

const DWORD kDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;

std::vector<TemplateCase> TemplateCases()
{
    auto item = [](DWORD nId, WORD nClass, const wchar_t* pszText, short x, short y, short cx,
                   short cy, DWORD dwStyle, WORD nOrdinal = 0) {
        TemplateItem t;
        t.nId = nId;
        t.nClassAtom = nClass;
        t.strText = pszText;
        t.nTextOrdinal = nOrdinal;
        t.x = x, t.y = y, t.cx = cx, t.cy = cy;
        t.dwStyle = kChild | dwStyle;
        return t;
    };
    return {
        {"ModeSelection",
         IDD_DLGAUSWAHL,
         L"Programmauswahl",
         316,
         183,
         kDialogStyle,
         WS_EX_APPWINDOW,
         {item(1021, kButton, L"Aus dem Dateiänderungsdatum einen neuen Dateinamen bilden", 27, 47,
               218, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP),
          item(
              1022, kButton,
              L"Aus dem Dateinamen ein Datum bilden und als\nÄnderungsdatum in die Datei schreiben",
              27, 82, 218, 22, BS_AUTORADIOBUTTON | BS_MULTILINE),
          item(1023, kButton, L"Letzten Lauf rückgängig machen", 27, 117, 218, 10,
               BS_AUTORADIOBUTTON),
          item(IDOK, kButton, L"OK", 7, 162, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
          item(IDCANCEL, kButton, L"Abbrechen", 259, 162, 50, 14, BS_PUSHBUTTON | WS_TABSTOP)}},
        {"About",
         IDD_ABOUTBOX,
         L"Info über Wandeltag",
         269,
         85,
         kDialogStyle,
         0,
         {item(kNoId, kStatic, L"", 14, 14, 21, 20, SS_ICON, IDR_MAINFRAME),
          item(kNoId, kStatic, L"Wandeltag, Version", 42, 14, 80, 8, WS_GROUP | SS_NOPREFIX),
          item(kNoId, kStatic, L"Copyright © 2012–2026 Die Wandeltag-Entwickler", 42, 26, 220, 8,
               WS_GROUP),
          item(IDOK, kButton, L"OK", 212, 64, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP),
          item(1004, kStatic, L"1,0,0,0", 128, 14, 111, 8, WS_GROUP),
          item(1008, kButton, L"E-Mail", 7, 51, 67, 14, WS_TABSTOP),
          item(1009, kButton, L"HTML", 7, 64, 66, 14, WS_TABSTOP)}},
    };
}

void PrintTo(const TemplateCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class TemplateTest : public testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateTest, CompiledAsGiven)
{
    const TemplateCase& c = GetParam();
    const DialogTemplate t = LoadTemplate(c.nId);
    EXPECT_EQ(t.strCaption, c.pszCaption);
    EXPECT_EQ(t.cx, c.cx);
    EXPECT_EQ(t.cy, c.cy);
    EXPECT_EQ(t.dwStyle, c.dwStyle);
    EXPECT_EQ(t.dwExStyle, c.dwExStyle);
    EXPECT_EQ(t.nPointSize, 8);
    EXPECT_EQ(t.strFont, L"MS Shell Dlg");
    ASSERT_EQ(t.items.size(), c.items.size());
    for (size_t i = 0; i < c.items.size(); ++i) {
        SCOPED_TRACE("control #" + std::to_string(i) + " id " + std::to_string(c.items[i].nId));
        const TemplateItem& want = c.items[i];
        const TemplateItem& got = t.items[i];
        EXPECT_EQ(got.nId, want.nId);
        EXPECT_EQ(got.nClassAtom, want.nClassAtom);
        EXPECT_EQ(got.strText, want.strText);
        EXPECT_EQ(got.nTextOrdinal, want.nTextOrdinal);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.dwStyle, want.dwStyle) << std::hex << got.dwStyle << " " << want.dwStyle;
        EXPECT_EQ(got.dwExStyle, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(App, TemplateTest, testing::ValuesIn(TemplateCases()),
                         [](const testing::TestParamInfo<TemplateCase>& info) {
                             return std::string(info.param.pszName);
                         });

// The string table carries the same texts as the program's own table, umlauts and line
// breaks included.
TEST(AppResources, StringTableMatchesTheProgramsTexts)
{
    for (int nId : {101, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209}) {
        SCOPED_TRACE(nId);
        const wchar_t* pText = nullptr;
        const int nLength = LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(nId),
                                        reinterpret_cast<LPWSTR>(&pText), 0);
        ASSERT_GT(nLength, 0);
        const std::u16string_view want = LoadStringText(nId);
        EXPECT_EQ(std::wstring(pText, static_cast<size_t>(nLength)),
                  std::wstring(want.begin(), want.end()));
    }
}

// Every program with the dialogs carries their resources once: one manifest (the loader takes
// the one numbered 1) and one version block (the About box reads the first), each in one
// language only, so a second resource file can never slip in another.
TEST(AppResources, OneManifestAndOneVersionBlock)
{
    for (WORD nType : {WORD(24) /*RT_MANIFEST*/, WORD(16) /*RT_VERSION*/}) {
        SCOPED_TRACE(nType);
        std::vector<ULONG_PTR> names;
        EnumResourceNamesW(
            nullptr, MAKEINTRESOURCEW(nType),
            [](HMODULE, LPCWSTR, LPWSTR pName, LONG_PTR lParam) -> BOOL {
                reinterpret_cast<std::vector<ULONG_PTR>*>(lParam)->push_back(
                    reinterpret_cast<ULONG_PTR>(pName));
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&names));
        EXPECT_EQ(names, std::vector<ULONG_PTR>{1});
        std::vector<WORD> languages;
        EnumResourceLanguagesW(
            nullptr, MAKEINTRESOURCEW(nType), MAKEINTRESOURCEW(1),
            [](HMODULE, LPCWSTR, LPCWSTR, WORD nLanguage, LONG_PTR lParam) -> BOOL {
                reinterpret_cast<std::vector<WORD>*>(lParam)->push_back(nLanguage);
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&languages));
        EXPECT_EQ(languages, std::vector<WORD>{MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)});
    }
}

// ---------------------------------------------------------------------------------------
// Modal dialogs: a thread timer finds the next window of this thread with a caption and
// hands it to a callback while the modal loop runs.

struct ModalAnswer {
    std::wstring strCaption;
    std::function<void(HWND)> fn;
    bool bDone = false;
    int nTicks = 0;
};
ModalAnswer* g_pAnswer = nullptr;

HWND FindThreadWindow(const std::wstring& strCaption)
{
    struct Search {
        const std::wstring* pCaption;
        HWND hFound;
    } search{&strCaption, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* p = reinterpret_cast<Search*>(lParam);
            if (IsWindowVisible(hWnd) && Text(hWnd) == *p->pCaption) {
                p->hFound = hWnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

void CALLBACK AnswerTimer(HWND, UINT, UINT_PTR nTimer, DWORD)
{
    ModalAnswer* p = g_pAnswer;
    if (!p || p->bDone) {
        KillTimer(nullptr, nTimer);
        return;
    }
    HWND hWnd = FindThreadWindow(p->strCaption);
    if (!hWnd && ++p->nTicks < 200)
        return;
    KillTimer(nullptr, nTimer);
    p->bDone = true;
    p->fn(hWnd);  // nullptr after 10 s without the window
}

// Arms the answer; the modal loop that follows runs it.
void AnswerNext(ModalAnswer& answer)
{
    g_pAnswer = &answer;
    SetTimer(nullptr, 0, 50, AnswerTimer);
}

// ---------------------------------------------------------------------------------------
// The mode selection.

// Records the jobs OK would open and the About boxes the system menu would open.
class RecordingAuswahl : public CDlgAuswahl {
public:
    using CDlgAuswahl::CDlgAuswahl;
    std::vector<int> jobs;
    int nAboutBoxes = 0;

protected:
    void RunJobDialog(int nAuswahl) override { jobs.push_back(nAuswahl); }
    void RunAboutBox() override { ++nAboutBoxes; }
};

TEST(ModeSelection, OpensWithFirstJobChosenControlsInOrderAndSizes)
{
    CDlgAuswahl dlg(SystemOsLayer());
    HWND hDlg = dlg.Create();
    ASSERT_NE(hDlg, nullptr);

    EXPECT_EQ(Text(hDlg), L"Programmauswahl");
    EXPECT_TRUE(GetWindowLongPtrW(hDlg, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_NE(SendMessageW(hDlg, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(hDlg, WM_GETICON, ICON_SMALL, 0), 0);
    RECT client{};
    GetClientRect(hDlg, &client);
    const RECT size = Mapped(hDlg, 0, 0, 316, 183);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    struct Expected {
        int nId;
        const wchar_t* pszText;
        int x, y, cx, cy;
    };
    const Expected controls[] = {
        {1021, L"Aus dem Dateiänderungsdatum einen neuen Dateinamen bilden", 27, 47, 218, 10},
        {1022,
         L"Aus dem Dateinamen ein Datum bilden und als\nÄnderungsdatum in die Datei schreiben", 27,
         82, 218, 22},
        {1023, L"Letzten Lauf rückgängig machen", 27, 117, 218, 10},
        {IDOK, L"OK", 7, 162, 50, 14},
        {IDCANCEL, L"Abbrechen", 259, 162, 50, 14},
    };
    HWND hChild = GetWindow(hDlg, GW_CHILD);
    for (const Expected& e : controls) {
        SCOPED_TRACE(e.nId);
        ASSERT_NE(hChild, nullptr);
        EXPECT_EQ(GetDlgCtrlID(hChild), e.nId);
        EXPECT_EQ(_wcsicmp(ClassOf(hChild).c_str(), L"Button"), 0);
        EXPECT_EQ(Text(hChild), e.pszText);
        const RECT want = Mapped(hDlg, e.x, e.y, e.cx, e.cy);
        const RECT got = ClientRectOf(hChild);
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.top, want.top);
        EXPECT_EQ(got.right, want.right);
        EXPECT_EQ(got.bottom, want.bottom);
        hChild = GetWindow(hChild, GW_HWNDNEXT);
    }
    EXPECT_EQ(hChild, nullptr);

    EXPECT_EQ(IsDlgButtonChecked(hDlg, 1021), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(hDlg, 1022), BST_UNCHECKED);
    EXPECT_EQ(GetFocus(), GetDlgItem(hDlg, 1021));

    // Tab goes round the checked radio button, OK and Abbrechen; the second radio button is
    // reached with the arrow keys only.
    const int tabOrder[] = {IDOK, IDCANCEL, 1021, IDOK};
    HWND hAt = GetDlgItem(hDlg, 1021);
    for (int nId : tabOrder) {
        hAt = GetNextDlgTabItem(hDlg, hAt, FALSE);
        EXPECT_EQ(GetDlgCtrlID(hAt), nId);
    }
    EXPECT_EQ(GetDlgCtrlID(GetNextDlgGroupItem(hDlg, GetDlgItem(hDlg, 1021), FALSE)), 1022);
}

TEST(ModeSelection, SystemMenuEndsWithTheAboutItem)
{
    CDlgAuswahl dlg(SystemOsLayer());
    HWND hDlg = dlg.Create();
    ASSERT_NE(hDlg, nullptr);
    HMENU hMenu = GetSystemMenu(hDlg, FALSE);
    ASSERT_NE(hMenu, nullptr);
    const int nCount = GetMenuItemCount(hMenu);
    ASSERT_GE(nCount, 2);

    MENUITEMINFOW separator{};
    separator.cbSize = sizeof(separator);
    separator.fMask = MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfoW(hMenu, static_cast<UINT>(nCount - 2), TRUE, &separator));
    EXPECT_TRUE(separator.fType & MFT_SEPARATOR);

    wchar_t text[128] = {};
    MENUITEMINFOW about{};
    about.cbSize = sizeof(about);
    about.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE;
    about.dwTypeData = text;
    about.cch = 128;
    ASSERT_TRUE(GetMenuItemInfoW(hMenu, static_cast<UINT>(nCount - 1), TRUE, &about));
    EXPECT_EQ(about.wID, 0x0010u);
    EXPECT_EQ(std::wstring(text), L"&Info über Wandeltag...");
}

// Commands 16 to 31 are the About item (the system keeps the low four bits for itself);
// the next id and the system's own commands are not.
TEST(ModeSelection, SystemCommandsThatOpenTheAboutBox)
{
    const struct {
        WPARAM nCommand;
        int nAboutBoxes;
    } cases[] = {{0x0010, 1}, {0x0011, 1}, {0x001F, 1}, {0x0020, 0}, {SC_RESTORE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nCommand);
        RecordingAuswahl dlg(SystemOsLayer());
        HWND hDlg = dlg.Create();
        ASSERT_NE(hDlg, nullptr);
        SendMessageW(hDlg, WM_SYSCOMMAND, c.nCommand, 0);
        EXPECT_EQ(dlg.nAboutBoxes, c.nAboutBoxes);
        EXPECT_TRUE(IsWindow(hDlg));
    }
}

// The About item opens the real About box, modal over the mode selection.
TEST(ModeSelection, AboutItemOpensTheAboutBoxModally)
{
    CDlgAuswahl dlg(SystemOsLayer());
    HWND hDlg = dlg.Create();
    ASSERT_NE(hDlg, nullptr);
    HWND hOwner = nullptr;
    BOOL bSelectionEnabled = TRUE;
    ModalAnswer answer{L"Info über Wandeltag", [&](HWND hAbout) {
                           ASSERT_NE(hAbout, nullptr);
                           hOwner = GetWindow(hAbout, GW_OWNER);
                           bSelectionEnabled = IsWindowEnabled(hDlg);
                           SendMessageW(hAbout, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                       }};
    AnswerNext(answer);
    SendMessageW(hDlg, WM_SYSCOMMAND, 0x0010, 0);
    EXPECT_TRUE(answer.bDone);
    EXPECT_EQ(hOwner, hDlg);
    EXPECT_FALSE(bSelectionEnabled);
    EXPECT_TRUE(IsWindowEnabled(hDlg));
}

// OK opens the chosen job and leaves the mode selection open with the same choice, so OK
// opens that job again.
TEST(ModeSelection, OkRunsTheChosenJobAndKeepsTheChoice)
{
    RecordingAuswahl dlg(SystemOsLayer());
    HWND hDlg = dlg.Create();
    ASSERT_NE(hDlg, nullptr);

    SendDlgItemMessageW(hDlg, IDOK, BM_CLICK, 0, 0);
    SendDlgItemMessageW(hDlg, 1022, BM_CLICK, 0, 0);
    SendDlgItemMessageW(hDlg, IDOK, BM_CLICK, 0, 0);
    SendDlgItemMessageW(hDlg, IDOK, BM_CLICK, 0, 0);
    EXPECT_EQ(dlg.jobs, (std::vector<int>{0, 1, 1}));
    EXPECT_TRUE(IsWindow(hDlg));
    EXPECT_EQ(IsDlgButtonChecked(hDlg, 1022), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(hDlg, 1021), BST_UNCHECKED);
    EXPECT_EQ(dlg.EndedWith(), 0);
}

// The real job dialogs open over the mode selection, which is active again afterwards.
TEST(ModeSelection, OkOpensTheJobDialogOverTheSelection)
{
    const struct {
        int nRadio;
        const wchar_t* pszCaption;
    } cases[] = {{1021, L"Dateiname aus Filedatum bilden"},
                 {1022, L"Filedatum aus Dateiname bilden"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nRadio);
        CDlgAuswahl dlg(SystemOsLayer());
        HWND hDlg = dlg.Create();
        ASSERT_NE(hDlg, nullptr);
        SendDlgItemMessageW(hDlg, c.nRadio, BM_CLICK, 0, 0);
        HWND hOwner = nullptr;
        ModalAnswer answer{c.pszCaption, [&](HWND hJob) {
                               ASSERT_NE(hJob, nullptr);
                               hOwner = GetWindow(hJob, GW_OWNER);
                               SendMessageW(hJob, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                           }};
        AnswerNext(answer);
        SendDlgItemMessageW(hDlg, IDOK, BM_CLICK, 0, 0);
        EXPECT_TRUE(answer.bDone);
        EXPECT_EQ(hOwner, hDlg);
        EXPECT_TRUE(IsWindowEnabled(hDlg));
        EXPECT_EQ(IsDlgButtonChecked(hDlg, c.nRadio), BST_CHECKED);
    }
}

// Abbrechen, Esc and the close box all end the mode selection (and with it the program).
TEST(ModeSelection, EveryFormOfCancelEndsIt)
{
    const struct {
        const char* pszName;
        std::function<void(HWND)> cancel;
    } cases[] = {
        {"Abbrechen", [](HWND h) { SendDlgItemMessageW(h, IDCANCEL, BM_CLICK, 0, 0); }},
        {"Esc",
         [](HWND h) {
             HWND hFocus = GetFocus();
             PostMessageW(hFocus ? hFocus : h, WM_KEYDOWN, VK_ESCAPE, 0);
         }},
        {"close box", [](HWND h) { PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        RecordingAuswahl dlg(SystemOsLayer());
        ModalAnswer answer{L"Programmauswahl", c.cancel};
        AnswerNext(answer);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(answer.bDone);
        EXPECT_TRUE(dlg.jobs.empty());
    }
}

// ---------------------------------------------------------------------------------------
// The About box.

struct OpenedAddress {
    HWND hOwner;
    std::wstring strAddress;
};

class AboutBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetShellOpener([this](HWND hOwner, const std::wstring& strAddress) {
            opened.push_back({hOwner, strAddress});
        });
    }
    void TearDown() override { SetShellOpener({}); }

    std::vector<OpenedAddress> opened;
};

TEST_F(AboutBoxTest, ShowsTheFixedFileVersionOfTheProgram)
{
    CAboutDlg dlg;
    HWND hDlg = dlg.Create();
    ASSERT_NE(hDlg, nullptr);
    // The program's fixed file version, with commas (the FileVersion string has dots).
    const unsigned parts[4] = {WANDELTAG_VERSION_MAJOR, WANDELTAG_VERSION_MINOR,
                               WANDELTAG_VERSION_PATCH, WANDELTAG_VERSION_TWEAK};
    std::wstring strWant;
    for (unsigned part : parts) strWant += (strWant.empty() ? L"" : L",") + std::to_wstring(part);
    EXPECT_EQ(strWant, L"1,1,0,0");
    EXPECT_EQ(Text(GetDlgItem(hDlg, 1004)), strWant);
    EXPECT_EQ(Text(hDlg), L"Info über Wandeltag");
    // OK has the focus; Tab goes on to the two links and back.
    EXPECT_EQ(GetFocus(), GetDlgItem(hDlg, IDOK));
    HWND hAt = GetDlgItem(hDlg, IDOK);
    for (int nId : {1008, 1009, IDOK}) {
        hAt = GetNextDlgTabItem(hDlg, hAt, FALSE);
        EXPECT_EQ(GetDlgCtrlID(hAt), nId);
    }

    // A file without version information gives an empty text, no failure.
    EXPECT_EQ(CAboutDlg::GetFileVersionText(L"Z:\\no\\such\\file.exe"), L"");
}

TEST_F(AboutBoxTest, LinkButtonsShowTheirAddressesSizedToTheText)
{
    CAboutDlg dlg;
    HWND hDlg = dlg.Create();
    ASSERT_NE(hDlg, nullptr);
    const struct {
        int nId;
        std::wstring strText;
        int x, y;
    } buttons[] = {{1008, SupportEmailAddress(), 7, 51}, {1009, ProductWebPage(), 7, 64}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.nId);
        HWND hButton = GetDlgItem(hDlg, b.nId);
        EXPECT_EQ(Text(hButton), b.strText);
        EXPECT_EQ(GetWindowLongPtrW(hButton, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);

        // Top-left where the template puts it, as wide as its text and a small margin.
        const RECT at = Mapped(hDlg, b.x, b.y, 1, 1);
        const RECT got = ClientRectOf(hButton);
        EXPECT_EQ(got.left, at.left);
        EXPECT_EQ(got.top, at.top);
        HDC hDC = GetDC(hButton);
        HGDIOBJ hOld =
            SelectObject(hDC, reinterpret_cast<HFONT>(SendMessageW(hButton, WM_GETFONT, 0, 0)));
        SIZE text{};
        GetTextExtentPoint32W(hDC, b.strText.c_str(), static_cast<int>(b.strText.size()), &text);
        SelectObject(hDC, hOld);
        ReleaseDC(hButton, hDC);
        EXPECT_GE(got.right - got.left, text.cx);
        EXPECT_LE(got.right - got.left, text.cx + 12);

        // The hand over a link.
        SendMessageW(hButton, WM_SETCURSOR, reinterpret_cast<WPARAM>(hButton),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    }
    EXPECT_EQ(dlg.m_btnEmail.GetTooltip(), L"Hinweise oder Wünsche für das Programm an '" +
                                               SupportEmailAddress() + L"' senden.");
    EXPECT_EQ(dlg.m_btnWeb.GetTooltip(), L"Zur Software Seite.");
}

// A click opens the address through the shell with the button as owner, every time, and the
// link is visited from then on; a new box starts unvisited. The dialog never sees the click.
TEST_F(AboutBoxTest, ClicksOpenTheAddressesAndMarkTheLinksVisited)
{
    {
        CAboutDlg dlg;
        HWND hDlg = dlg.Create();
        ASSERT_NE(hDlg, nullptr);
        HWND hEmail = GetDlgItem(hDlg, 1008);
        HWND hWeb = GetDlgItem(hDlg, 1009);
        EXPECT_FALSE(dlg.m_btnEmail.IsVisited());

        SendMessageW(hEmail, BM_CLICK, 0, 0);
        EXPECT_TRUE(dlg.m_btnEmail.IsVisited());
        EXPECT_FALSE(dlg.m_btnWeb.IsVisited());
        SendMessageW(hWeb, BM_CLICK, 0, 0);
        SendMessageW(hWeb, BM_CLICK, 0, 0);

        ASSERT_EQ(opened.size(), 3u);
        EXPECT_EQ(opened[0].hOwner, hEmail);
        EXPECT_EQ(opened[0].strAddress,
                  L"mailto:" + SupportEmailAddress() +
                      L"?subject=Hier den Betreff eintragen&body=Hier die Hinweise oder "
                      L"Wünsche eintragen.");
        EXPECT_EQ(opened[1].hOwner, hWeb);
        EXPECT_EQ(opened[1].strAddress, ProductWebPage());
        EXPECT_EQ(opened[2].strAddress, ProductWebPage());
        EXPECT_TRUE(dlg.m_btnWeb.IsVisited());
        EXPECT_TRUE(IsWindow(hDlg));
        EXPECT_EQ(dlg.EndedWith(), 0);

        // A disabled link opens nothing.
        EnableWindow(hEmail, FALSE);
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(1008, BN_CLICKED),
                     reinterpret_cast<LPARAM>(hEmail));
        EXPECT_EQ(opened.size(), 3u);
    }
    CAboutDlg again;
    ASSERT_NE(again.Create(), nullptr);
    EXPECT_FALSE(again.m_btnEmail.IsVisited());
    EXPECT_FALSE(again.m_btnWeb.IsVisited());
}

// By keyboard: the link that has the focus is the default button, so Enter opens it as Space
// does and the box stays open; the link stays owner-drawn, and once the focus is back on OK,
// OK is the default again and Enter closes the box.
TEST_F(AboutBoxTest, EnterAndSpaceOnAFocusedLinkOpenIt)
{
    const auto press = [](HWND hDlg, WPARAM nKey) {
        for (UINT nMsg : {WM_KEYDOWN, WM_KEYUP}) {
            MSG msg{GetFocus(), nMsg, nKey, nMsg == WM_KEYUP ? 0xC0000001 : 1};
            if (!IsDialogMessageW(hDlg, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    };
    const struct {
        const char* pszKey;
        WPARAM nKey;
    } keys[] = {{"Enter", VK_RETURN}, {"Space", VK_SPACE}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.pszKey);
        opened.clear();
        CAboutDlg dlg;
        const HWND hDlg = dlg.Create();
        ASSERT_NE(hDlg, nullptr);
        const HWND hOk = GetDlgItem(hDlg, IDOK);
        const HWND hWeb = GetDlgItem(hDlg, 1009);
        // Tab twice, as the dialog manager moves the focus: OK, e-mail, web.
        SendMessageW(hDlg, WM_NEXTDLGCTL, 0, FALSE);
        SendMessageW(hDlg, WM_NEXTDLGCTL, 0, FALSE);
        ASSERT_EQ(GetFocus(), hWeb);
        EXPECT_EQ(GetWindowLongPtrW(hOk, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);

        press(hDlg, key.nKey);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].strAddress, ProductWebPage());
        EXPECT_TRUE(dlg.m_btnWeb.IsVisited());
        EXPECT_TRUE(IsWindow(hDlg));
        EXPECT_EQ(dlg.EndedWith(), 0);
        EXPECT_EQ(GetWindowLongPtrW(hWeb, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);

        SendMessageW(hDlg, WM_NEXTDLGCTL, 0, FALSE);
        ASSERT_EQ(GetFocus(), hOk);
        EXPECT_EQ(GetWindowLongPtrW(hOk, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
        EXPECT_EQ(GetWindowLongPtrW(hWeb, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
        press(hDlg, VK_RETURN);
        EXPECT_EQ(dlg.EndedWith(), IDOK);
        EXPECT_EQ(opened.size(), 1u);
    }
}

// How many pixels of a colour a drawing of the link has (the underline is drawn solid in the
// text's colour, whatever the font smoothing does to the letters).
int PixelsOf(CMFCLinkCtrl& link, COLORREF colour)
{
    RECT rect{};
    GetClientRect(link.m_hWnd, &rect);
    HDC hWindowDC = GetDC(link.m_hWnd);
    HDC hDC = CreateCompatibleDC(hWindowDC);
    HBITMAP hBitmap = CreateCompatibleBitmap(hWindowDC, rect.right, rect.bottom);
    HGDIOBJ hOld = SelectObject(hDC, hBitmap);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(link.m_hWnd));
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = link.m_hWnd;
    item.hDC = hDC;
    item.rcItem = rect;
    link.DrawItem(item);
    int nCount = 0;
    for (int y = 0; y < rect.bottom; ++y)
        for (int x = 0; x < rect.right; ++x) nCount += GetPixel(hDC, x, y) == colour;
    SelectObject(hDC, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hDC);
    ReleaseDC(link.m_hWnd, hWindowDC);
    return nCount;
}

// Blue until clicked, purple after, red while the mouse is over it.
TEST_F(AboutBoxTest, LinksAreDrawnInLinkVisitedAndHoverColours)
{
    const COLORREF kLink = RGB(0, 0, 255), kVisited = RGB(128, 0, 128), kHover = RGB(255, 0, 0);
    CAboutDlg dlg;
    HWND hDlg = dlg.Create();
    ASSERT_NE(hDlg, nullptr);
    CMFCLinkCtrl& web = dlg.m_btnWeb;
    EXPECT_GT(PixelsOf(web, kLink), 0);
    EXPECT_EQ(PixelsOf(web, kVisited), 0);

    SendMessageW(web.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_GT(PixelsOf(web, kHover), 0);
    EXPECT_EQ(PixelsOf(web, kLink), 0);
    SendMessageW(web.m_hWnd, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(PixelsOf(web, kHover), 0);

    SendMessageW(web.m_hWnd, BM_CLICK, 0, 0);
    EXPECT_GT(PixelsOf(web, kVisited), 0);
    EXPECT_EQ(PixelsOf(web, kLink), 0);
    EXPECT_GT(PixelsOf(dlg.m_btnEmail, kLink), 0);
}

// ---------------------------------------------------------------------------------------
// Start: where the settings go.

class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* pszName, const std::wstring* pValue) : m_strName(pszName)
    {
        wchar_t buffer[32768];
        const DWORD n = GetEnvironmentVariableW(pszName, buffer, 32768);
        m_bHad = n > 0 && n < 32768;
        if (m_bHad)
            m_strOld.assign(buffer, n);
        SetEnvironmentVariableW(pszName, pValue ? pValue->c_str() : nullptr);
    }
    ~ScopedEnvironment()
    {
        SetEnvironmentVariableW(m_strName.c_str(), m_bHad ? m_strOld.c_str() : nullptr);
    }

private:
    std::wstring m_strName, m_strOld;
    bool m_bHad = false;
};

std::wstring NewTempFolder()
{
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    for (unsigned n = GetTickCount();; ++n) {
        std::wstring strPath = std::wstring(base) + L"wandeltag-app-" + std::to_wstring(n);
        if (CreateDirectoryW(strPath.c_str(), nullptr))
            return strPath;
    }
}

std::wstring ExecutableBaseName()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s = path;
    s = s.substr(s.find_last_of(L"\\/") + 1);
    return s.substr(0, s.rfind(L'.'));
}

// From a USB stick the settings lie directly in U3_APP_DATA_PATH, whatever APPDATA says;
// without it in a folder named after the program under APPDATA, created at start.
TEST(AppStart, SettingsUnderU3AppDataPathElseAppData)
{
    const std::wstring strStick = NewTempFolder();
    const std::wstring strRoaming = NewTempFolder();
    const std::wstring strBase = ExecutableBaseName();
    {
        ScopedEnvironment u3(L"U3_APP_DATA_PATH", &strStick);
        ScopedEnvironment appData(L"APPDATA", &strRoaming);
        CWandeltagApp app(SystemOsLayer());
        app.PrepareStart();
        const std::u16string& strProfile = GetProfileName();
        EXPECT_EQ(std::wstring(strProfile.begin(), strProfile.end()),
                  strStick + L"\\" + strBase + L".ini");
    }
    {
        ScopedEnvironment u3(L"U3_APP_DATA_PATH", nullptr);
        ScopedEnvironment appData(L"APPDATA", &strRoaming);
        CWandeltagApp app(SystemOsLayer());
        app.PrepareStart();
        const std::u16string& strProfile = GetProfileName();
        EXPECT_EQ(std::wstring(strProfile.begin(), strProfile.end()),
                  strRoaming + L"\\" + strBase + L"\\" + strBase + L".ini");
        const DWORD dwAttributes = GetFileAttributesW((strRoaming + L"\\" + strBase).c_str());
        EXPECT_NE(dwAttributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
        RemoveDirectoryW((strRoaming + L"\\" + strBase).c_str());
    }
    RemoveDirectoryW(strStick.c_str());
    RemoveDirectoryW(strRoaming.c_str());
}

}  // namespace
