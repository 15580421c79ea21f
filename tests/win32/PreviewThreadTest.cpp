// The native rename dialog as the program runs it: previews built on a thread of their own
// while the user types (a burst of changes shows only the newest rows, never stale ones), the
// folder's listing kept for changes of the fields, changes on disk shown without touching
// the dialog (but never inside Start's boxes), and a dialog closed while a build still runs.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "tests/support/GatedListing.h"
#include "tests/win32/Win32DialogDriver.h"
#include "win32/JobResource.h"
#include "win32/WandeltagDlg.h"

using namespace win32test;

namespace {

constexpr int64_t kMayLocal = 1335880989;  // 2012-05-01 14:03:09
constexpr int kFiles = 40;

// Every state of the list a user could see: at each item count the control is given, the
// fixed texts the new names end in (after the 19 characters of the date).
struct FillsSeen {
    const CNeuListCtrl* pList = nullptr;
    std::vector<std::u16string> fills;

    static LRESULT CALLBACK Proc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR pData)
    {
        auto* pThis = reinterpret_cast<FillsSeen*>(pData);
        if (nMsg == LVM_SETITEMCOUNT && wParam > 0) {
            std::vector<std::u16string> endings;
            for (int i = 0; i < pThis->pList->GetItemCount(); ++i) {
                const std::u16string ending(pThis->pList->GetItemText(i, 2).substr(19));
                if (std::find(endings.begin(), endings.end(), ending) == endings.end())
                    endings.push_back(ending);
            }
            std::u16string joined;
            for (const std::u16string& ending : endings)
                joined += (joined.empty() ? u"" : u"|") + ending;
            pThis->fills.push_back(joined);
        }
        return DefSubclassProc(hWnd, nMsg, wParam, lParam);
    }
};

class PreviewThreadTest : public testing::Test {
protected:
    void SetUp() override
    {
        Win32JobDialogView::SetBackgroundPreviews(true);
        m_folder.Store(u"Allg", u"Verz", m_folder.Text());
        m_folder.Store(u"Allg", u"Format", u"%Y.%m.%d_%H.%M.%S");
        m_folder.Store(u"Allg", u"MitDateiname", u"0");
        for (int i = 0; i < kFiles; ++i)
            m_folder.AddFile("f" + std::to_string(i) + ".jpg", kMayLocal + 60 * i);
    }
    void TearDown() override
    {
        m_pDlg.reset();
        Win32JobDialogView::SetBackgroundPreviews(false);
    }

    HWND Open(OsLayer& os)
    {
        m_pDlg = std::make_unique<CWandeltagDlg>(os);
        const HWND hDlg = m_pDlg->Create();
        EXPECT_NE(hDlg, nullptr) << GetLastError();
        return hDlg;
    }
    int ItemCount(HWND hDlg)
    {
        return static_cast<int>(SendDlgItemMessageW(hDlg, IDC_LIST, LVM_GETITEMCOUNT, 0, 0));
    }
    // The list's row of the file, as the control shows it; empty when there is none.
    std::vector<std::u16string> RowOf(HWND hDlg, std::u16string_view name)
    {
        for (const std::vector<std::u16string>& row : ListRows(GetDlgItem(hDlg, IDC_LIST)))
            if (row.at(1) == name)
                return row;
        return {};
    }

    TestFolder m_folder;
    std::unique_ptr<CWandeltagDlg> m_pDlg;
};

TEST_F(PreviewThreadTest, TypingAbandonsBuildsAndShowsOnlyTheNewest)
{
    GatedOs os;
    const HWND hDlg = Open(os);
    FillsSeen seen{&m_pDlg->View().m_list, {}};
    SetWindowSubclass(GetDlgItem(hDlg, IDC_LIST), &FillsSeen::Proc, 1,
                      reinterpret_cast<DWORD_PTR>(&seen));

    // The dialog answers while the first build waits for its listing: typing goes on.
    ASSERT_TRUE(PumpUntil([&]() { return os.Listings() == 1; }));
    for (const char16_t* pszText : {u"_", u"_a", u"_ab", u"_abc"}) {
        Type(hDlg, IDC_POSTFIX, pszText);
        PumpUntil([]() { return false; }, 20);
    }
    EXPECT_EQ(ItemText(hDlg, IDC_POSTFIX), u"_abc");
    EXPECT_EQ(ItemCount(hDlg), 0);
    EXPECT_EQ(ItemText(hDlg, IDC_STATIC_BEISPIEL), u"");
    os.Release();

    ASSERT_TRUE(PumpUntil([&]() { return ItemCount(hDlg) == kFiles; }));
    EXPECT_EQ(ItemText(hDlg, IDC_STATIC_BEISPIEL),
              FormatText(LoadStringText(IDS_DATEIEN_GEFUNDEN), {int64_t{kFiles}}));
    EXPECT_EQ(RowOf(hDlg, u"f1.jpg"),
              (std::vector<std::u16string>{u"01.05.2012 14:04:09", u"f1.jpg",
                                           u"2012.05.01_14.04.09_abc.jpg"}));
    // Time for abandoned builds to end: none of them ever shows its rows.
    PumpUntil([]() { return false; }, 300);
    EXPECT_EQ(seen.fills, std::vector<std::u16string>{u"_abc.jpg"});
    // One listing for the opening and the four changes.
    EXPECT_EQ(os.Listings(), 1);

    // A change once the listing is there: the rows follow it, still without a listing.
    Type(hDlg, IDC_POSTFIX, u"_ab");
    ASSERT_TRUE(PumpUntil([&]() { return seen.fills.size() == 2; }));
    EXPECT_EQ(seen.fills.back(), u"_ab.jpg");
    EXPECT_EQ(os.Listings(), 1);
    // The directory typed again is listed afresh.
    Type(hDlg, IDC_VERZEICHNIS, m_folder.Text() + u"\\");
    ASSERT_TRUE(PumpUntil([&]() { return seen.fills.size() == 3; }));
    EXPECT_EQ(seen.fills.back(), u"_ab.jpg");
    EXPECT_EQ(os.Listings(), 2);
    RemoveWindowSubclass(GetDlgItem(hDlg, IDC_LIST), &FillsSeen::Proc, 1);
    // The dialog goes before the system wrapper it works on.
    m_pDlg.reset();
}

TEST_F(PreviewThreadTest, ChangesOnDiskAppearWithoutTouchingTheDialog)
{
    const HWND hDlg = Open(SystemOsLayer());
    ASSERT_TRUE(PumpUntil([&]() { return ItemCount(hDlg) == kFiles; }));

    const struct {
        const char* pszWhat;
        std::function<void()> change;
        std::function<bool()> shown;
    } cases[] = {
        {"a file added", [&]() { m_folder.AddFile("neu.jpg", kMayLocal + 86400); },
         [&]() { return RowOf(hDlg, u"neu.jpg").size() == 3 && ItemCount(hDlg) == kFiles + 1; }},
        {"a file removed", [&]() { fs::remove(m_folder.Path() / "f0.jpg"); },
         [&]() { return RowOf(hDlg, u"f0.jpg").empty() && ItemCount(hDlg) == kFiles; }},
        {"a file renamed",
         [&]() { fs::rename(m_folder.Path() / "f2.jpg", m_folder.Path() / "zwei.jpg"); },
         [&]() { return RowOf(hDlg, u"f2.jpg").empty() && RowOf(hDlg, u"zwei.jpg").size() == 3; }},
        {"a modification time changed",
         [&]() {
             ScopedDirectory dir(SystemOsLayer(), m_folder.Text());
             const int64_t nLocal = 946728000;  // 2000-01-01 12:00:00
             ASSERT_FALSE(SystemOsLayer()
                              .SetModificationTime(dir.Handle(), u"f3.jpg",
                                                   nLocal - SystemOsLayer().GetUtcOffsetNow())
                              .Failed());
         },
         [&]() {
             const std::vector<std::u16string> row = RowOf(hDlg, u"f3.jpg");
             return row.size() == 3 && row[0] == u"01.01.2000 12:00:00";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        c.change();
        EXPECT_TRUE(PumpUntil(c.shown));
    }
}

TEST_F(PreviewThreadTest, AChangeOnDiskWhileStartAsksIsShownOnlyAfterTheBox)
{
    const HWND hDlg = Open(SystemOsLayer());
    ASSERT_TRUE(PumpUntil([&]() { return ItemCount(hDlg) == kFiles; }));
    ModalDriver driver(hDlg);
    int nRowsDuringBox = -1;
    std::u16string strCountDuringBox;
    driver.Then([&](HWND hBox) {
        // Start has emptied the list and asks; the folder changes meanwhile. A preview built
        // now would run inside Start's steps.
        m_folder.AddFile("neu.jpg", kMayLocal + 86400);
        PumpUntil([]() { return false; }, 1500);
        nRowsDuringBox = ItemCount(hDlg);
        strCountDuringBox = ItemText(hDlg, IDC_STATIC_BEISPIEL);
        Press(hBox, IDNO);
    });
    Click(hDlg, IDOK);
    ASSERT_EQ(driver.m_boxes.size(), 1u);
    EXPECT_EQ(nRowsDuringBox, 0);
    EXPECT_EQ(strCountDuringBox, u"");
    // Once the box is closed, the change is shown.
    EXPECT_TRUE(PumpUntil([&]() { return RowOf(hDlg, u"neu.jpg").size() == 3; }));
    EXPECT_EQ(ItemCount(hDlg), kFiles + 1);
}

TEST_F(PreviewThreadTest, ClosingWhileABuildWaitsDropsItAndWaitsForIt)
{
    GatedOs os;
    const HWND hDlg = Open(os);
    ASSERT_TRUE(PumpUntil([&]() { return os.Listings() == 1; }));
    // More builds wait behind the one held up.
    Type(hDlg, IDC_POSTFIX, u"_x");
    Type(hDlg, IDC_POSTFIX, u"_xy");
    std::thread release([&]() {
        Sleep(300);
        os.Release();
    });
    // The window goes at once; the dialog object waits for the build it started.
    DestroyWindow(hDlg);
    EXPECT_FALSE(IsWindow(hDlg));
    m_pDlg.reset();
    release.join();
    // Nothing of the builds arrives later, and none lists the folder again.
    PumpUntil([]() { return false; }, 200);
    EXPECT_EQ(os.Listings(), 1);
}

}  // namespace
