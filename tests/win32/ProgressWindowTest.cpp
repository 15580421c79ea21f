// A run of the native rename dialog that lasts shows its progress window, modal to the
// dialog, with "Abbrechen" reached by mouse and keyboard alike: stopped there, the run ends
// between two files, its result message counts exactly the files it renamed and those it left,
// and taking the run back restores exactly those. A short run shows no progress window at all.
#include <cctype>

#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "tests/win32/Win32DialogDriver.h"
#include "win32/DlgTagwandel.h"
#include "win32/JobResource.h"
#include "win32/ProgressWindow.h"
#include "win32/WandeltagDlg.h"

using namespace win32test;

namespace {

constexpr int64_t kMayLocal = 1335880989;  // 2012-05-01 14:03:09
constexpr int kFiles = 300;

// What the progress window showed the first time it was seen.
struct ProgressSeen {
    bool bSeen = false;
    bool bActiveSeen = false;  // the window was seen active
    std::u16string strCaption, strCounter, strFile, strButton;
    bool bOwnerEnabled = true;
    bool bFocusOnButton = false;
    LRESULT nBarMax = 0;
};

void Look(HWND hProgress, ProgressSeen& seen)
{
    // Under Wine the activation comes through the X server's focus events, in their own
    // time, and without a window manager now and then not at all: the keyboard is looked at
    // once the window is active.
    const HWND hButton = GetDlgItem(hProgress, IDCANCEL);
    if (!seen.bActiveSeen && GetActiveWindow() == hProgress) {
        seen.bActiveSeen = true;
        seen.bFocusOnButton = GetFocus() == hButton;
    }
    if (seen.bSeen)
        return;
    seen.bSeen = true;
    seen.strCaption = Text(hProgress);
    seen.strCounter = ItemText(hProgress, IDC_FORTSCHRITT_ZAEHLER);
    seen.strFile = ItemText(hProgress, IDC_FORTSCHRITT_DATEI);
    seen.strButton = ItemText(hProgress, IDCANCEL);
    seen.bOwnerEnabled = IsWindowEnabled(GetWindow(hProgress, GW_OWNER));
    seen.nBarMax = SendDlgItemMessageW(hProgress, IDC_FORTSCHRITT_BALKEN, PBM_GETRANGE, FALSE, 0);
}

// Whether a progress window of this thread is open.
bool ProgressWindowOpen()
{
    bool bOpen = false;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hWnd, LPARAM lParam) {
            if (IsProgressWindow(hWnd))
                *reinterpret_cast<bool*>(lParam) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&bOpen));
    return bOpen;
}

// Makes the dialog the window the keyboard goes to, as it is for a user who has just opened
// it. Without a window manager to move the focus, Wine may keep a window of the test program
// that ran before as its foreground window, and then no window of this one gets the keyboard.
void BringToFront(HWND hWnd)
{
    SetForegroundWindow(hWnd);
    for (int i = 0; i < 200 && GetForegroundWindow() != hWnd; ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
}

// The files of the folder not named as before the run.
int Renamed(const std::set<std::string>& names)
{
    int n = 0;
    for (const std::string& name : names) n += name.front() != 'f';
    return n;
}

class ProgressWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder.Store(u"Allg", u"Verz", m_folder.Text());
        m_folder.Store(u"Allg", u"Format", u"%Y%m%d%H%M%S");
        m_folder.Store(u"Tagwandel", u"Verz", m_folder.Text());
    }

    TestFolder m_folder;
};

// How the user stops the run.
struct StopWay {
    const char* pszName;
    void (*stop)(HWND hProgress);
};

void PostKey(HWND hWnd, WPARAM nKey)
{
    PostMessageW(hWnd, WM_KEYDOWN, nKey, 0);
    PostMessageW(hWnd, WM_KEYUP, nKey, 0xC0000000);
}

const StopWay kStopWays[] = {
    // A click activates the window first, as the mouse does.
    {"click on Abbrechen",
     [](HWND hProgress) {
         SetActiveWindow(hProgress);
         PostMessageW(GetDlgItem(hProgress, IDCANCEL), BM_CLICK, 0, 0);
     }},
    // The keys go to the button that has the keyboard once the window is active.
    {"Escape", [](HWND hProgress) { PostKey(GetDlgItem(hProgress, IDCANCEL), VK_ESCAPE); }},
    {"Enter", [](HWND hProgress) { PostKey(GetDlgItem(hProgress, IDCANCEL), VK_RETURN); }},
    {"Space", [](HWND hProgress) { PostKey(GetDlgItem(hProgress, IDCANCEL), VK_SPACE); }},
    {"close box", [](HWND hProgress) { PostMessageW(hProgress, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    // Another program closing the job dialog does not close it under the run: the run stops.
    {"the dialog closed",
     [](HWND hProgress) { PostMessageW(GetWindow(hProgress, GW_OWNER), WM_CLOSE, 0, 0); }},
};

class StopTest : public ProgressWindowTest, public testing::WithParamInterface<StopWay> {};

TEST_P(StopTest, StopsBetweenTwoFilesCountsThemAndUndoTakesExactlyThemBack)
{
    std::set<std::string> before;
    for (int i = 0; i < kFiles; ++i) {
        m_folder.AddFile("f" + std::to_string(i) + ".jpg", kMayLocal + 60 * i);
        before.insert("f" + std::to_string(i) + ".jpg");
    }
    SlowOs os;
    CWandeltagDlg dlg(os);
    const HWND hDlg = dlg.Create();
    ASSERT_NE(hDlg, nullptr);
    BringToFront(hDlg);

    ModalDriver driver(hDlg);
    ProgressSeen seen;
    bool bStopped = false;
    driver.OnProgress([&](HWND hProgress) {
        Look(hProgress, seen);
        // Once a few files are done.
        if (!bStopped &&
            SendDlgItemMessageW(hProgress, IDC_FORTSCHRITT_BALKEN, PBM_GETPOS, 0, 0) >= 20) {
            bStopped = true;
            GetParam().stop(hProgress);
        }
    });
    driver.Answer(IDYES);
    std::set<std::string> afterRun;
    bool bProgressGoneFirst = false;
    driver.Then([&](HWND hBox) {
        afterRun = m_folder.Names();
        bProgressGoneFirst = !ProgressWindowOpen();
        Press(hBox, ButtonWithText(hBox, u"Rückgängig machen"));
    });
    Click(hDlg, IDOK);

    ASSERT_TRUE(seen.bSeen);
    EXPECT_TRUE(bStopped);
    EXPECT_EQ(Utf8(seen.strCaption), "Dateiname aus Filedatum bilden");
    const std::string strCounter = Utf8(seen.strCounter);
    EXPECT_EQ(strCounter.rfind("Datei ", 0), 0u) << strCounter;
    EXPECT_EQ(strCounter.substr(strCounter.size() - 9), " von 300:") << strCounter;
    EXPECT_EQ(seen.strFile.front(), u'f') << Utf8(seen.strFile);
    EXPECT_EQ(Utf8(seen.strButton), "Abbrechen");
    EXPECT_FALSE(seen.bOwnerEnabled);
    if (seen.bActiveSeen)
        EXPECT_TRUE(seen.bFocusOnButton);
    EXPECT_EQ(seen.nBarMax, kFiles);
    EXPECT_TRUE(bProgressGoneFirst);

    // The run stopped part way; the result counts exactly what it renamed.
    const int nRenamed = Renamed(afterRun);
    EXPECT_GE(nRenamed, 20);
    EXPECT_LT(nRenamed, kFiles);
    EXPECT_EQ(afterRun.size(), before.size());
    ASSERT_EQ(driver.m_boxes.size(), 3u);
    EXPECT_NE(driver.m_boxes[1].strText.find(
                  FormatText(LoadStringText(IDS_FERTIG_UMBENANNT), {int64_t{nRenamed}}) +
                  u"\nAbgebrochen: " + U16(std::to_string(kFiles - nRenamed)) +
                  u" weitere Dateien blieben, wie sie sind."),
              std::u16string::npos)
        << Utf8(driver.m_boxes[1].strText);
    // The journal held exactly those files: all of them come back, none is left over.
    EXPECT_EQ(Utf8(driver.m_boxes[2].strText),
              "Rückgängig gemacht: " + std::to_string(nRenamed) +
                  " Dateien zurückgesetzt, 0 unverändert gelassen.");
    EXPECT_EQ(m_folder.Names(), before);
    EXPECT_EQ(dlg.Result(), IDOK);
}

INSTANTIATE_TEST_SUITE_P(Ways, StopTest, testing::ValuesIn(kStopWays),
                         [](const testing::TestParamInfo<StopWay>& info) {
                             std::string name;
                             for (const char* p = info.param.pszName; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

TEST_F(ProgressWindowTest, ShortRunShowsNone)
{
    for (int i = 0; i < 3; ++i)
        m_folder.AddFile("2012.05.01_14.03.0" + std::to_string(i) + ".jpg", kMayLocal);
    CDlgTagwandel dlg(SystemOsLayer());
    const HWND hDlg = dlg.Create();
    ASSERT_NE(hDlg, nullptr);
    ModalDriver driver(hDlg);
    bool bSeen = false;
    driver.OnProgress([&](HWND) { bSeen = true; });
    driver.Answer(IDYES);
    Click(hDlg, IDOK);
    ASSERT_EQ(driver.m_boxes.size(), 2u);
    EXPECT_EQ(driver.m_boxes[1].strText,
              FormatText(LoadStringText(IDS_FERTIG_DATUM), {int64_t{3}, int64_t{0}}));
    EXPECT_FALSE(bSeen);
}

TEST(GroupedNumber, PointsBetweenGroupsOfThree)
{
    const struct {
        uint64_t n;
        const char16_t* pszText;
    } cases[] = {
        {0, u"0"}, {999, u"999"}, {1000, u"1.000"}, {100000, u"100.000"}, {1234567, u"1.234.567"}};
    for (const auto& c : cases) EXPECT_EQ(GroupedNumber(c.n), c.pszText) << c.n;
}

}  // namespace
