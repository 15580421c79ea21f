// The rename job's preview and run against bare system-call loops over the same directory:
// the preview against readdir + stat + one lstat per file (and against readdir + stat alone,
// the listing it cannot do without), the run against readdir +
// renameat2 (and readdir + stat + renameat2, as the run needs each file's time), and a run in which every file shares one second against one with distinct
// seconds.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "bench/support/BenchSupport.h"
#include "codec/Utf16.h"
#include "core/Journal.h"
#include "core/RenameJob.h"
#include "platform/OsLayer.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

constexpr int64_t kMay = 1335880989;  // 2012-05-01 14:03:09 UTC

BenchFiles g_files("/tmp/wandeltag-rename-bench-XXXXXX");

// How the files' modification times are spread.
enum class Seconds { pairs, distinct, shared };

// The i-th camera-named file, its modification time spread as seconds says.
BenchFile CameraFile(int i, Seconds seconds)
{
    char name[40];
    std::snprintf(name, sizeof name, "IMG_%06d.JPG", i);
    const int64_t t = seconds == Seconds::shared  ? kMay
                      : seconds == Seconds::pairs ? kMay + i / 2
                                                  : kMay + i;
    return BenchFile{name, timespec{static_cast<time_t>(t), 0}};
}

// Fills dir (created afresh) with nFiles camera-named files.
void FillRunDirectory(const std::string& dir, int nFiles, Seconds seconds)
{
    FillDirectory(dir, nFiles, [seconds](int i) { return CameraFile(i, seconds); });
}

// The preview directories are filled once per size; two files share each second, so the
// counters are exercised too.
const std::string& PreviewDirectory(int nFiles)
{
    return g_files.Directory("preview", nFiles,
                             [](int i) { return CameraFile(i, Seconds::pairs); });
}

class RowSink : public RenameJobSink {
public:
    void OnPreviewRow(const RescureData& record, const std::u16string& strDate,
                      const std::u16string& strNewName) override
    {
        m_nChars += record.m_strName.size() + strDate.size() + strNewName.size();
        ++m_nRows;
    }
    size_t m_nRows = 0;
    size_t m_nChars = 0;
};

const NameOptions kOptions{0, true, u"_Urlaub", 0};

void BM_RenamePreview(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::u16string dir = DecodeUtf8(PreviewDirectory(nFiles));
    for (auto _ : state) {
        RowSink sink;
        const RenameJobResult result =
            ProcessRenameJob(SystemOsLayer(), dir, kOptions, JobMode::preview, sink);
        benchmark::DoNotOptimize(sink.m_nChars);
        if (sink.m_nRows != static_cast<size_t>(nFiles) || result.nRenamed != sink.m_nRows)
            state.SkipWithError("wrong preview");
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

// The least a preview must do: list the names, read each entry's status and look up one
// target per file.
void BM_PlainReaddirStatLstat(benchmark::State& state)
{
    PlainReaddirStatLstat(state, PreviewDirectory(static_cast<int>(state.range(0))),
                          "2012.05.01_14.03.09_");
}

// The listing alone: names and each entry's status, without any lookup of a target.
void BM_PlainReaddirStat(benchmark::State& state)
{
    PlainReaddirStat(state, PreviewDirectory(static_cast<int>(state.range(0))));
}

// A run renames the directory away, so each iteration fills it again first; only the run
// itself is timed.
// With bJournal the run keeps the journal the front ends keep (written, flushed and closed
// inside the timing).
void RenameRun(benchmark::State& state, Seconds seconds, bool bJournal = false)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::string dirBytes = g_files.Root() + "/run";
    const std::u16string dir = DecodeUtf8(dirBytes);
    const std::u16string journalFolder = DecodeUtf8(g_files.Root() + "/journal");
    SystemOsLayer().CreateDirectories(journalFolder);
    for (auto _ : state) {
        FillRunDirectory(dirBytes, nFiles, seconds);
        sync();  // see PlainRenameLoop
        RenameJobSink sink;
        const auto start = std::chrono::steady_clock::now();
        std::optional<RunJournal> journal;
        if (bJournal) {
            journal.emplace(SystemOsLayer(), journalFolder, JournalJob::rename, dir);
            journal->StartAhead();  // as the front ends start it
        }
        const RenameJobResult result = ProcessRenameJob(
            SystemOsLayer(), dir, kOptions, JobMode::run, sink, journal ? &*journal : nullptr);
        if (journal)
            journal->Finish();
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        if (result.nRenamed != static_cast<size_t>(nFiles))
            state.SkipWithError("wrong run");
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

void BM_RenameRun(benchmark::State& state)
{
    RenameRun(state, Seconds::pairs);
}

void BM_RenameRunJournalled(benchmark::State& state)
{
    RenameRun(state, Seconds::pairs, true);
}

void BM_RenameRunDistinctSeconds(benchmark::State& state)
{
    RenameRun(state, Seconds::distinct);
}

void BM_RenameRunSharedSecond(benchmark::State& state)
{
    RenameRun(state, Seconds::shared);
}

// The least a run must do: list the names and rename each file without replacing; with
// bStat, each file's status read first, as a run naming files after their time must.
void PlainRenameLoop(benchmark::State& state, bool bStat)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::string dir = g_files.Root() + "/run";
    std::string to;
    for (auto _ : state) {
        FillRunDirectory(dir, nFiles, Seconds::pairs);
        // Untimed, on both sides: what the refill left to write back is committed before the
        // timing starts, or the journalled run's first flush would commit it, a debt no plain
        // loop pays (bench/cli-bench.sh does the same).
        sync();
        const auto start = std::chrono::steady_clock::now();
        const bool bOpened = ForEachName(dir, [&](int dirFd, const char* pName) {
            if (pName[0] == '2')
                return;  // renamed already, met again by the listing
            if (bStat) {
                struct stat st;
                benchmark::DoNotOptimize(fstatat(dirFd, pName, &st, 0));
                benchmark::DoNotOptimize(st);
            }
            to.assign("2012.05.01_14.03.09_");
            to.append(pName);
            benchmark::DoNotOptimize(
                syscall(SYS_renameat2, dirFd, pName, dirFd, to.c_str(), RENAME_NOREPLACE));
        });
        const auto stop = std::chrono::steady_clock::now();
        if (!bOpened) {
            state.SkipWithError("opendir failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

void BM_PlainReaddirRenameat2(benchmark::State& state)
{
    PlainRenameLoop(state, false);
}

void BM_PlainReaddirStatRenameat2(benchmark::State& state)
{
    PlainRenameLoop(state, true);
}

BENCHMARK(BM_RenamePreview)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStatLstat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// A run refills its directory before each iteration, which at 100,000 files takes seconds:
// there one iteration per repetition.
BENCHMARK(BM_RenameRun)->Arg(10000)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameRunJournalled)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirRenameat2)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStatRenameat2)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameRun)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameRunJournalled)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirRenameat2)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStatRenameat2)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameRunSharedSecond)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameRunDistinctSeconds)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The runs time themselves (their CPU time includes refilling the directory), so only
    // their real time counts.
    return RunBenchmarks(
        argc, argv,
        {{"BM_RenamePreview", "BM_PlainReaddirStatLstat", "preview / readdir+stat+lstat", "0.6"},
         {"BM_RenamePreview", "BM_PlainReaddirStat", "preview / readdir+stat", nullptr},
         {"BM_RenameRun", "BM_PlainReaddirRenameat2", "run / readdir+renameat2", "1.05",
          RatioTimes::realOnly},
         {"BM_RenameRunJournalled", "BM_PlainReaddirRenameat2",
          "journalled run / readdir+renameat2", "1.05", RatioTimes::realOnly},
         {"BM_RenameRunJournalled", "BM_PlainReaddirStatRenameat2",
          "journalled run / readdir+stat+renameat2", nullptr, RatioTimes::realOnly},
         {"BM_RenameRunSharedSecond", "BM_RenameRunDistinctSeconds",
          "run sharing one second / distinct seconds", "3.0", RatioTimes::realOnly}});
}
