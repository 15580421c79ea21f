// Typing into the native rename dialog's fixed-text field over a big folder, as the program
// runs it (previews built on their own thread): ten characters at 150 ms per key. Two figures
// per session: the longest time the window's thread was busy at a stretch (a key's handling,
// a list fill, a paint, any other message), and the time from the last key until the list
// shows the last text's rows. Measured in the same run and interleaved with the sessions: the
// floor, the plain FindFirstFileExW/FindNextFileW loop over the same folder, which reads every
// name and modification time the preview needs; and the core's preview of the folder with the
// same fields, no window and no list (what one rebuild costs at least).
//
//   wine64 TypingStallBench.exe <folder> [sessions]
//
// The folder is made beforehand (100,000 files named IMG_000000.JPG ...). Prints each
// session's figures, then the medians and spreads (lowest to highest) of the ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/WindowsApi.h"

#undef WriteProfileString
#include "codec/Utf16.h"
#include "core/Profile.h"
#include "platform/OsLayer.h"
#include "win32/JobResource.h"
#include "win32/WandeltagDlg.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kKeyIntervalMs = 150;
constexpr const char16_t* kWord = u"Urlaub2012";  // ten characters

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The window's thread as the user feels it: its longest single stretch in one message or one
// key's handling.
struct StallMeter {
    Clock::duration longest{};
    UINT nLongestMsg = 0;  // the message that took longest; 0: a key's handling
    template <class Fn>
    void Measure(Fn fn, UINT nMsg = 0)
    {
        const Clock::time_point start = Clock::now();
        fn();
        const Clock::duration d = Clock::now() - start;
        if (d > longest) {
            longest = d;
            nLongestMsg = nMsg;
        }
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            Measure(
                [&]() {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                },
                msg.message);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
};

// Pumps until the list's first and last rows end in the text, at most 120 s.
bool WaitForList(CWandeltagDlg& dlg, size_t nFiles, const std::u16string& ending, StallMeter& meter)
{
    const CNeuListCtrl& list = dlg.View().m_list;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(120);
    auto shows = [&]() {
        return static_cast<size_t>(list.GetItemCount()) == nFiles &&
               list.GetItemText(0, 2).ends_with(ending) &&
               list.GetItemText(static_cast<int>(nFiles) - 1, 2).ends_with(ending);
    };
    while (!shows()) {
        if (Clock::now() > end) {
            std::fprintf(stderr, "list: %d rows, first new name %s\n", list.GetItemCount(),
                         EncodeUtf8(list.GetItemText(0, 2)).c_str());
            return false;
        }
        meter.Pump();
    }
    return true;
}

void SetField(HWND hDlg, const std::u16string& text)
{
    SendDlgItemMessageW(hDlg, IDC_POSTFIX, WM_SETTEXT, 0,
                        reinterpret_cast<LPARAM>(reinterpret_cast<const wchar_t*>(text.c_str())));
}

// One session: the field set to "_" (the list shown again, not timed), then the word typed.
bool TypeWord(CWandeltagDlg& dlg, size_t nFiles, double& dStall, double& dLastKeyToList,
              UINT& nStallMsg)
{
    const HWND hDlg = dlg.GetSafeHwnd();
    StallMeter untimed;
    SetField(hDlg, u"_");
    if (!WaitForList(dlg, nFiles, u"_.JPG", untimed))
        return false;

    StallMeter meter;
    const Clock::time_point start = Clock::now();
    std::u16string text = u"_";
    for (size_t i = 0; kWord[i]; ++i) {
        while (Clock::now() - start < std::chrono::milliseconds(kKeyIntervalMs * i)) meter.Pump();
        text += kWord[i];
        meter.Measure([&]() { SetField(hDlg, text); });
    }
    const Clock::time_point lastKey = Clock::now();
    if (!WaitForList(dlg, nFiles, text + u".JPG", meter))
        return false;
    dLastKeyToList = Seconds(Clock::now() - lastKey);
    dStall = Seconds(meter.longest);
    nStallMsg = meter.nLongestMsg;
    return true;
}

// The floor: every name and modification time of the folder, the directory opened once.
double PlainFindLoop(const std::wstring& dir, size_t& nFiles)
{
    const Clock::time_point start = Clock::now();
    WIN32_FIND_DATAW data;
    const HANDLE hFind =
        FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
    nFiles = 0;
    uint64_t nSum = 0;
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                ++nFiles;
                nSum += data.ftLastWriteTime.dwLowDateTime;
            }
        } while (FindNextFileW(hFind, &data));
        FindClose(hFind);
    }
    const double d = Seconds(Clock::now() - start);
    return nSum == 1 ? d + 1 : d;  // the sum is used, so the loop stays
}

}  // namespace

double CorePreviewSeconds(const std::u16string& dir, const std::u16string& strPostFix,
                          size_t& nFiles);

namespace {

struct Spread {
    double dMedian, dLow, dHigh;
};

Spread Of(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: TypingStallBench <folder> [sessions]\n");
        return 2;
    }
    const std::wstring dir = argv[1];
    const int nSessions = std::max(5, argc > 2 ? _wtoi(argv[2]) : 5);

    size_t nFiles = 0;
    PlainFindLoop(dir, nFiles);  // warms up the floor
    std::printf("%zu files\n", nFiles);

    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring settings = std::wstring(szTemp) + L"wandeltag-typing-bench.ini";
    SetProfileName(reinterpret_cast<const char16_t*>(settings.c_str()));
    OsLayer& os = SystemOsLayer();
    WriteProfileString(os, u"Allg", u"Verz", reinterpret_cast<const char16_t*>(dir.c_str()));
    WriteProfileString(os, u"Allg", u"MitDateiname", u"1");
    WriteProfileString(os, u"Allg", u"PostFix", u"_");

    Win32JobDialogView::SetBackgroundPreviews(true);
    CWandeltagDlg dlg(os);
    if (!dlg.Create())
        return 1;
    // Warms up the dialog: one session not counted.
    double dStall = 0, dLastKey = 0;
    UINT nStallMsg = 0;
    if (!TypeWord(dlg, nFiles, dStall, dLastKey, nStallMsg)) {
        std::fprintf(stderr, "the list never showed the word\n");
        return 1;
    }

    std::vector<double> floors, cores, stalls, lastKeys, stallRatios, lastKeyRatios,
        lastKeyCoreRatios;
    const std::u16string strDir(reinterpret_cast<const char16_t*>(dir.c_str()));
    const std::u16string strWord = std::u16string(u"_") + kWord;
    size_t nCoreFiles = 0;
    CorePreviewSeconds(strDir, strWord, nCoreFiles);  // warms it up
    for (int i = 0; i < nSessions; ++i) {
        size_t n = 0;
        const double dFloor = PlainFindLoop(dir, n);
        const double dCore = CorePreviewSeconds(strDir, strWord, nCoreFiles);
        if (!TypeWord(dlg, nFiles, dStall, dLastKey, nStallMsg)) {
            std::fprintf(stderr, "the list never showed the word\n");
            return 1;
        }
        const double dFloorAfter = PlainFindLoop(dir, n);
        // The fastest floor around the session.
        const double dBase = std::min(dFloor, dFloorAfter);
        floors.push_back(dBase);
        cores.push_back(dCore);
        lastKeyCoreRatios.push_back(dLastKey / dCore);
        stalls.push_back(dStall);
        lastKeys.push_back(dLastKey);
        stallRatios.push_back(dStall / dBase);
        lastKeyRatios.push_back(dLastKey / dBase);
        std::printf("session %d: core preview %.3f s (%zu files), ", i + 1, dCore, nCoreFiles);
        std::printf(
            "find loop %.3f s, longest stall %.3f s (%s 0x%04x), last key "
            "to full list %.3f s\n",
            dBase, dStall, nStallMsg ? "message" : "key", nStallMsg, dLastKey);
        std::fflush(stdout);
    }
    const Spread floor = Of(floors), stall = Of(stallRatios), last = Of(lastKeyRatios);
    const Spread stallS = Of(stalls), lastS = Of(lastKeys);
    const Spread core = Of(cores), lastCore = Of(lastKeyCoreRatios);
    std::printf("core preview: median %.3f s (%.3f-%.3f)\n", core.dMedian, core.dLow, core.dHigh);
    std::printf("last key to full list / core preview: median %.2f (%.2f-%.2f)\n", lastCore.dMedian,
                lastCore.dLow, lastCore.dHigh);
    std::printf("find loop: median %.3f s (%.3f-%.3f)\n", floor.dMedian, floor.dLow, floor.dHigh);
    std::printf("longest stall / find loop: median %.2f (%.2f-%.2f); %.3f s (%.3f-%.3f)\n",
                stall.dMedian, stall.dLow, stall.dHigh, stallS.dMedian, stallS.dLow, stallS.dHigh);
    std::printf("last key to full list / find loop: median %.2f (%.2f-%.2f); %.3f s (%.3f-%.3f)\n",
                last.dMedian, last.dLow, last.dHigh, lastS.dMedian, lastS.dLow, lastS.dHigh);
    DeleteFileW(settings.c_str());
    return 0;
}
