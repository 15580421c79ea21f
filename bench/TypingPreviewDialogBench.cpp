// Typing into the rename dialog's fixed-text field over a folder of 100,000 files, as the
// program runs it (previews built away from the window): ten characters at 150 ms per key.
// Three figures per session, each a benchmark of its own so that it gets its ratio line: the
// longest time the window's thread was busy at a stretch (a key's handling, a list fill, any
// other event), the time from the last key until the list shows the last text's rows, and the
// most processor time the window's thread spent in one stretch (the stall without the time
// the thread waited for a processor of the shared machine). WANDELTAG_BENCH_SLICES=1 prints
// each event that took 25 ms and more and each stretch over 40 ms with its processor time.
// Floors, in the same run: the core's preview of the same folder (no window, no list) and the
// bare readdir + stat + lstat loop.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include "bench/support/BenchSupport.h"
#include "codec/Utf16.h"
#include "core/Profile.h"
#include "core/RenameJob.h"
#include "platform/OsLayer.h"
#include "qt/MessageBox.h"
#include "qt/NeuListCtrl.h"
#include "qt/QtJobDialogView.h"
#include "qt/WandeltagDlg.h"

namespace {

constexpr int64_t kMay = 1335880989;  // 2012-05-01 14:03:09 UTC
constexpr int kFiles = 100000;
constexpr int kKeyIntervalMs = 150;
const QString kWord = QStringLiteral("Urlaub2012");  // ten characters

BenchFiles g_files("/tmp/wandeltag-typing-bench-XXXXXX");

const std::string& Directory()
{
    return g_files.Directory("files", kFiles, [](int i) {
        char name[40];
        std::snprintf(name, sizeof name, "IMG_%06d.JPG", i);
        return BenchFile{name, timespec{static_cast<time_t>(kMay + i / 2), 0}};
    });
}

class BenchDlg : public CWandeltagDlg {
public:
    using CWandeltagDlg::CWandeltagDlg;
    using CWandeltagDlg::OnInitDialog;
};

// The window's thread as the user feels it: the longest single stretch it spent in one call
// of the event loop or in one key's handling.
class StallMeter {
public:
    template <class Fn>
    void Measure(Fn fn)
    {
        const qint64 nCpuStartNs = ThreadCpuNs();
        QElapsedTimer timer;
        timer.start();
        fn();
        const qint64 nNs = timer.nsecsElapsed();
        m_nLongestNs = std::max(m_nLongestNs, nNs);
        m_nLongestCpuNs = std::max(m_nLongestCpuNs, ThreadCpuNs() - nCpuStartNs);
        // A stretch far longer than the thread's own work in it was spent waiting for a
        // processor (the machine is shared), not in the program.
        if (m_bReport && nNs > 40'000'000)
            std::fprintf(stderr, "stretch %lld ms, of it on the processor %lld ms\n",
                         static_cast<long long>(nNs / 1'000'000),
                         static_cast<long long>((ThreadCpuNs() - nCpuStartNs) / 1'000'000));
    }
    void Pump()
    {
        Measure([]() { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    }
    double LongestSeconds() const { return static_cast<double>(m_nLongestNs) * 1e-9; }
    // The most processor time the thread spent in one stretch: the program's own share of
    // a stall, without the time the thread waited for a processor.
    double LongestCpuSeconds() const { return static_cast<double>(m_nLongestCpuNs) * 1e-9; }

private:
    static qint64 ThreadCpuNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<qint64>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }

    qint64 m_nLongestNs = 0;
    qint64 m_nLongestCpuNs = 0;
    const bool m_bReport = qEnvironmentVariableIsSet("WANDELTAG_BENCH_SLICES");
};

// Every event the window's thread handles, timed at its outermost delivery; with
// WANDELTAG_BENCH_SLICES set, each one longer than 25 ms is printed (what received it, the
// event's type), to find what holds the window up.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* pReceiver, QEvent* pEvent) override
    {
        if (!m_bReport)
            return QApplication::notify(pReceiver, pEvent);
        const char* pClass = pReceiver->metaObject()->className();
        const int nType = pEvent->type();
        QElapsedTimer timer;
        timer.start();
        ++m_nDepth;
        const bool bResult = QApplication::notify(pReceiver, pEvent);
        --m_nDepth;
        const qint64 nMs = timer.elapsed();
        // Nested deliveries of 10 ms and more show inside the slice that holds them.
        if (nMs >= (m_nDepth == 0 ? 25 : 10))
            std::fprintf(stderr, "slice%*s %lld ms: %s, event type %d\n", 2 * m_nDepth, "",
                         static_cast<long long>(nMs), pClass, nType);
        return bResult;
    }

private:
    const bool m_bReport = qEnvironmentVariableIsSet("WANDELTAG_BENCH_SLICES");
    int m_nDepth = 0;
};

// A key pressed and released in the field, as the window system delivers it.
void TypeKey(QWidget* pField, QChar ch)
{
    const int nKey = ch.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, nKey, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(pField, &press);
    QKeyEvent release(QEvent::KeyRelease, nKey, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(pField, &release);
}

bool ShowsWord(const CNeuListCtrl* pList, const QString& word)
{
    return pList->GetItemCount() == kFiles && pList->GetItemText(0, 2).contains(word) &&
           pList->GetItemText(kFiles - 1, 2).contains(word);
}

// Pumps the event loop until the list shows word in every row's new name (its first and
// last are looked at), at most 60 s.
bool WaitForList(BenchDlg& dlg, const QString& word, StallMeter& meter)
{
    QElapsedTimer timer;
    timer.start();
    while (!ShowsWord(dlg.m_listFiles, word)) {
        if (timer.elapsed() > 60000)
            return false;
        meter.Pump();
    }
    return true;
}

// One session: the field emptied (the list shown again, not timed), then the word typed.
// Returns false when the list never showed it.
bool TypeWord(BenchDlg& dlg, double& dStall, double& dLastKeyToList, double& dBusy)
{
    StallMeter untimed;
    dlg.m_editPostFix->setText(QStringLiteral("_"));
    if (!WaitForList(dlg, QStringLiteral("_.JPG"), untimed))
        return false;

    StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kWord.size(); ++i) {
        while (clock.elapsed() < i * kKeyIntervalMs) meter.Pump();
        meter.Measure([&]() { TypeKey(dlg.m_editPostFix, kWord[i]); });
    }
    const qint64 nLastKeyNs = clock.nsecsElapsed();
    if (!WaitForList(dlg, QStringLiteral("_") + kWord + QStringLiteral(".JPG"), meter))
        return false;
    dLastKeyToList = static_cast<double>(clock.nsecsElapsed() - nLastKeyNs) * 1e-9;
    dStall = meter.LongestSeconds();
    dBusy = meter.LongestCpuSeconds();
    return true;
}

BenchDlg& Dialog()
{
    static BenchDlg* pDlg = []() {
        auto* p = new BenchDlg(SystemOsLayer());
        p->OnInitDialog();
        p->show();
        return p;
    }();
    return *pDlg;
}

// One typing session per iteration; its figure is what pick takes of the stall and the time
// from the last key to the list.
template <class Pick>
void TypingSessions(benchmark::State& state, Pick pick)
{
    for (auto _ : state) {
        double dStall = 0, dLastKey = 0, dBusy = 0;
        if (!TypeWord(Dialog(), dStall, dLastKey, dBusy)) {
            state.SkipWithError("the list never showed the word");
            break;
        }
        state.SetIterationTime(pick(dStall, dLastKey, dBusy));
    }
}

void BM_TypingLongestStall(benchmark::State& state)
{
    TypingSessions(state, [](double dStall, double, double) { return dStall; });
}

void BM_TypingLastKeyToFullList(benchmark::State& state)
{
    TypingSessions(state, [](double, double dLastKey, double) { return dLastKey; });
}

void BM_TypingLongestBusy(benchmark::State& state)
{
    TypingSessions(state, [](double, double, double dBusy) { return dBusy; });
}

// The core's preview of the same folder with the same fields, rows dropped.
void BM_CorePreview(benchmark::State& state)
{
    NameOptions options;
    options.nFormatIndex = 0;
    options.strPostFix = FromQString(QStringLiteral("_") + kWord);
    options.bMitDateiname = true;
    const std::u16string dir = DecodeUtf8(Directory());
    RenameJobSink sink;
    for (auto _ : state) {
        const RenameJobResult result =
            ProcessRenameJob(SystemOsLayer(), dir, options, JobMode::preview, sink);
        if (result.nFiles != static_cast<size_t>(kFiles))
            state.SkipWithError("wrong file count");
    }
}

void BM_PlainReaddirStatLstat(benchmark::State& state)
{
    PlainReaddirStatLstat(state, Directory(), "2012.05.01_14.03.09_");
}

// One session per repetition: a session is 1.5 s of typing, the figures are its own. Sessions
// have no warm-up (main sets none for benchmarks without their own): it would repeat them
// until their figures, a few milliseconds of stall each, add up to the warm-up time. Each
// session begins with a list of its own, untimed. The floors are warmed up.
BENCHMARK(BM_TypingLongestStall)
    ->Arg(kFiles)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingLastKeyToFullList)
    ->Arg(kFiles)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingLongestBusy)
    ->Arg(kFiles)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorePreview)
    ->Arg(kFiles)
    ->MinTime(0.5)
    ->MinWarmUpTime(0.2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStatLstat)
    ->Arg(kFiles)
    ->MinTime(0.5)
    ->MinWarmUpTime(0.2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QtJobDialogView::SetBackgroundPreviews(true);
    const std::string settings = "/tmp/wandeltag-typing-bench.ini";
    SetProfileName(DecodeUtf8(settings));
    OsLayer& os = SystemOsLayer();
    WriteProfileString(os, u"Allg", u"Verz", DecodeUtf8(Directory()));
    WriteProfileInt(os, u"Allg", u"MitDateiname", 1);
    // No warm-up for the typing sessions unless the command line asks for one.
    std::vector<char*> args(argv, argv + argc);
    static char noWarmUp[] = "--benchmark_min_warmup_time=0";
    if (std::none_of(args.begin() + 1, args.end(), [](const char* pArg) {
            return std::string_view(pArg).starts_with("--benchmark_min_warmup_time");
        }))
        args.insert(args.begin() + 1, noWarmUp);
    int nArgs = static_cast<int>(args.size());
    args.push_back(nullptr);
    const int nResult =
        RunBenchmarks(nArgs, args.data(),
                      {{"BM_TypingLongestStall", "BM_CorePreview", "longest stall / core preview",
                        "0.05 s", RatioTimes::realOnly},
                       {"BM_TypingLastKeyToFullList", "BM_CorePreview",
                        "last key to full list / core preview", "1 s", RatioTimes::realOnly},
                       {"BM_TypingLongestBusy", "BM_CorePreview",
                        "longest stall on the processor / core preview", "-", RatioTimes::realOnly},
                       {"BM_TypingLongestStall", "BM_PlainReaddirStatLstat",
                        "longest stall / readdir+stat+lstat", "-", RatioTimes::realOnly},
                       {"BM_TypingLastKeyToFullList", "BM_PlainReaddirStatLstat",
                        "last key to full list / readdir+stat+lstat", "-", RatioTimes::realOnly}});
    unlink(settings.c_str());
    return nResult;
}
