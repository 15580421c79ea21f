// Shows one of the native job dialogs over a small sample folder and keeps it open, so it can
// be looked at or photographed under Wine and Xvfb (inside a Wine desktop, which draws the
// title bar that a bare X server has no window manager for):
//
//   LC_ALL=de_DE.UTF-8 wine64 explorer /desktop=shots,1000x700 JobDialogShow.exe rename
//
// The last argument may be setdate, calculator or progress instead, followed by the seconds to
// stay. progress shows the rename dialog with the progress window of a long run over it (one
// file every 20 ms); it ends early when the run is stopped and then prints the file it
// stopped before.
// The locale gives the date pickers the German formats a German system shows.
// Prints the dialog's screen rectangle ("WxH+X+Y", for `import -window root -crop`), then
// runs its messages for the given seconds (default 5) and ends.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/WindowsApi.h"

#undef WriteProfileString
#include "core/Profile.h"
#include "platform/OsLayer.h"
#include "win32/DlgKorrekturzeit.h"
#include "win32/DlgTagwandel.h"
#include "win32/WandeltagDlg.h"

namespace fs = std::filesystem;

namespace {

std::u16string U16(const fs::path& path)
{
    return reinterpret_cast<const char16_t*>(path.wstring().c_str());
}

// A file whose modification time reads as the local time given, in seconds since 1970.
void AddFile(const fs::path& dir, const wchar_t* pszName, int64_t nLocalSeconds)
{
    std::ofstream(dir / pszName, std::ios::binary) << "x";
    ScopedDirectory handle(SystemOsLayer(), U16(dir));
    SystemOsLayer().SetModificationTime(handle.Handle(), reinterpret_cast<const char16_t*>(pszName),
                                        nLocalSeconds - SystemOsLayer().GetUtcOffsetNow());
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring strWhich = argc > 1 ? argv[1] : L"rename";
    const int nSeconds = argc > 2 ? _wtoi(argv[2]) : 5;

    const fs::path base = fs::temp_directory_path() / "wandeltag-show";
    std::error_code error;
    fs::remove_all(base, error);
    const fs::path dir = base / "Urlaub 2012";
    fs::create_directories(dir);
    AddFile(dir, L"IMG_0815.jpg", 1348649311);              // 2012-09-26 08:48:31
    AddFile(dir, L"IMG_0816.jpg", 1348649377);              // 2012-09-26 08:49:37
    AddFile(dir, L"2012.09.27_10.15.00.jpg", 1348740900);   // 2012-09-27 10:15:00
    AddFile(dir, L"Strand am Abend.png", 1348772400);       // 2012-09-27 19:00:00
    AddFile(dir, L"Thumbs.db", 1348772460);
    SetProfileName(U16(base / "Wandeltag.ini"));
    WriteProfileString(SystemOsLayer(), u"Allg", u"Verz", U16(dir));
    WriteProfileString(SystemOsLayer(), u"Allg", u"MitDateiname", u"1");
    WriteProfileString(SystemOsLayer(), u"Tagwandel", u"Verz", U16(dir));

    std::unique_ptr<CDialogWindow> pDlg;
    if (strWhich == L"setdate") {
        pDlg = std::make_unique<CDlgTagwandel>(SystemOsLayer());
    } else if (strWhich == L"calculator") {
        pDlg = std::make_unique<CDlgKorrekturzeit>();
    } else {
        pDlg = std::make_unique<CWandeltagDlg>(SystemOsLayer());
    }
    const HWND hDlg = pDlg->Create();
    if (!hDlg)
        return 1;
    SetWindowPos(hDlg, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(hDlg);
    RECT rect{};
    GetWindowRect(hDlg, &rect);
    std::printf("%ldx%ld+%ld+%ld\n", rect.right - rect.left, rect.bottom - rect.top, rect.left,
                rect.top);
    std::fflush(stdout);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    if (strWhich == L"progress") {
        // The run as the dialog's view sees it: the view handles the messages between files.
        Win32JobDialogView& view = static_cast<CJobDialogWindow&>(*pDlg).View();
        constexpr size_t nAll = 12480;
        for (size_t i = 0; std::chrono::steady_clock::now() < end && IsWindow(hDlg); ++i) {
            const std::wstring strName = L"IMG_" + std::to_wstring(4711 + i) + L".jpg";
            if (!view.ReportProgress(i, nAll, reinterpret_cast<const char16_t*>(strName.c_str()))) {
                std::printf("Abgebrochen vor Datei %zu\n", i + 1);
                break;
            }
            Sleep(20);
        }
        view.EndProgress();
        std::fflush(stdout);
    }
    while (std::chrono::steady_clock::now() < end && IsWindow(hDlg)) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageW(hDlg, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        Sleep(20);
    }
    fs::remove_all(base, error);
    return 0;
}
