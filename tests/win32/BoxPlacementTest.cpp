// Where the program's own boxes and dialogs open: a box where the system's message boxes open
// (the middle of the owner's monitor), a dialog centred over the window it belongs to, and
// neither beyond the work area of that window's monitor.
#include <algorithm>
#include <vector>

#include "tests/win32/Win32DialogDriver.h"
#include "win32/DlgKorrekturzeit.h"
#include "win32/ProgressWindow.h"

using namespace win32test;

namespace {

RECT WorkArea(HWND hWnd)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

// Where the window should be: its centre on the owner's (or, bOverOwner false, on that of the
// owner's work area), pushed back inside the work area.
void ExpectCentred(HWND hWnd, HWND hOwner, bool bOverOwner)
{
    RECT box{};
    RECT owner{};
    GetWindowRect(hWnd, &box);
    GetWindowRect(hOwner, &owner);
    const RECT work = WorkArea(hOwner);
    const RECT around = bOverOwner ? owner : work;
    const int cx = box.right - box.left;
    const int cy = box.bottom - box.top;
    const int x =
        std::clamp<int>((around.left + around.right - cx) / 2, work.left, work.right - cx);
    const int y =
        std::clamp<int>((around.top + around.bottom - cy) / 2, work.top, work.bottom - cy);
    EXPECT_NEAR(box.left, x, 2) << "owner " << owner.left << "," << owner.top;
    EXPECT_NEAR(box.top, y, 2) << "owner " << owner.left << "," << owner.top;
}

// The owner (left, top, width, height) in the middle of the screen, and one reaching beyond
// the screen's right and bottom edges.
std::vector<RECT> OwnerPlaces()
{
    const RECT work = WorkArea(nullptr);
    return {{work.left + 150, work.top + 100, 700, 520},
            {work.right - 260, work.bottom - 140, 700, 520}};
}

TEST(BoxPlacementTest, BoxesOpenWhereTheSystemsMessageBoxesOpen)
{
    const JobMessage withUndo{u"Fertig (Es wurden 4 Dateien umbenannt)", MessageButtons::ok,
                              MessageIcon::exclamation, false, u"Rückgängig machen"};
    const JobMessage question{u"Sollen die Dateien umbenannt werden ?", MessageButtons::yesNo,
                              MessageIcon::question, true};
    for (const RECT& place : OwnerPlaces()) {
        const OwnerWindow owner(place.left, place.top, place.right, place.bottom);
        // The box with a button of its own twice (Wine places only its first one itself), and
        // the system's message box.
        for (const JobMessage* pMessage : {&withUndo, &withUndo, &question}) {
            SCOPED_TRACE(Utf8(pMessage->strText));
            ModalDriver driver(owner.Handle());
            bool bSeen = false;
            driver.Then([&](HWND hBox) {
                bSeen = true;
                ExpectCentred(hBox, owner.Handle(), false);
                Press(hBox, pMessage->buttons == MessageButtons::yesNo
                                ? IDNO
                                : ButtonWithText(hBox, u"OK"));
            });
            ShowJobMessage(owner.Handle(), *pMessage);
            EXPECT_TRUE(bSeen);
        }
    }
}

TEST(BoxPlacementTest, CalculatorAndProgressWindowOpenCentredOverTheirOwner)
{
    for (const RECT& place : OwnerPlaces()) {
        const OwnerWindow owner(place.left, place.top, place.right, place.bottom);
        {
            ModalDriver driver(owner.Handle());
            bool bSeen = false;
            driver.Then([&](HWND hDlg) {
                bSeen = true;
                ExpectCentred(hDlg, owner.Handle(), true);
                Press(hDlg, IDCANCEL);
            });
            CDlgKorrekturzeit calculator(owner.Handle());
            EXPECT_EQ(calculator.DoModal(), IDCANCEL);
            EXPECT_TRUE(bSeen);
        }
        CProgressWindow progress(owner.Handle());
        ASSERT_TRUE(progress.Open());
        ExpectCentred(progress.GetSafeHwnd(), owner.Handle(), true);
    }
}

}  // namespace
