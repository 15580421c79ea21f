// The set-date job's preview and run against bare system-call loops over the same directory:
// the preview against readdir + stat, the run against readdir + utimensat and against the
// loop that also reads each file's status, as the run must for its journal.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>

#include "bench/support/BenchSupport.h"
#include "codec/Utf16.h"
#include "core/Journal.h"
#include "core/SetDateJob.h"
#include "platform/OsLayer.h"

namespace {

BenchFiles g_files("/tmp/wandeltag-setdate-bench-XXXXXX");

// One directory of date-named files per file count.
const std::string& Directory(int nFiles)
{
    return g_files.Directory("files", nFiles, [](int i) {
        // Dates spread over years, months and times, as a photo folder has them.
        char name[80];
        std::snprintf(name, sizeof name, "%04d.%02d.%02d_%02d.%02d.%02d_%06d.jpg", 2000 + i % 25,
                      1 + i % 12, 1 + i % 28, i % 24, i % 60, (i / 60) % 60, i);
        return BenchFile{name, std::nullopt};
    });
}

class CountingSink : public SetDateSink {
public:
    void OnPreviewRow(const RescureData&, std::u16string_view strDate, SetDateStatus status,
                      std::u16string_view) override
    {
        m_nOk += status == SetDateStatus::ok;
        benchmark::DoNotOptimize(strDate.data());
    }
    size_t m_nOk = 0;
};

void BM_SetDatePreview(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::u16string dir = DecodeUtf8(Directory(nFiles));
    for (auto _ : state) {
        CountingSink sink;
        const SetDateResult result =
            ProcessSetDateJob(SystemOsLayer(), dir, 3600, JobMode::preview, sink);
        if (result.nFiles != static_cast<size_t>(nFiles) || sink.m_nOk != result.nFiles)
            state.SkipWithError("wrong preview");
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

// The run, with the journal the front ends keep of it (written, flushed and closed inside the
// timing) or without.
void SetDateRun(benchmark::State& state, bool bJournal)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::u16string dir = DecodeUtf8(Directory(nFiles));
    const std::u16string journalFolder = DecodeUtf8(g_files.Root() + "/journal");
    SystemOsLayer().CreateDirectories(journalFolder);
    // The correction changes from run to run, so that every run changes every file's time:
    // a file already at its time is written but not journalled, and a journalled run over
    // such files would time no journal at all.
    int32_t nKorrektur = 3600;
    for (auto _ : state) {
        nKorrektur = nKorrektur == 3600 ? 7200 : 3600;
        SetDateSink sink;
        std::optional<RunJournal> journal;
        if (bJournal) {
            journal.emplace(SystemOsLayer(), journalFolder, JournalJob::setDate, dir);
            journal->StartAhead();  // as the front ends start it
        }
        const SetDateResult result = ProcessSetDateJob(SystemOsLayer(), dir, nKorrektur,
                                                       JobMode::run, sink,
                                                       journal ? &*journal : nullptr);
        if (journal)
            journal->Finish();
        if (result.bStopped || result.nChanged != static_cast<size_t>(nFiles))
            state.SkipWithError("wrong run");
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

void BM_SetDateRun(benchmark::State& state)
{
    SetDateRun(state, false);
}

void BM_SetDateRunJournalled(benchmark::State& state)
{
    SetDateRun(state, true);
}

// The least a preview must do: list the names and read each entry's status.
void BM_PlainReaddirStat(benchmark::State& state)
{
    PlainReaddirStat(state, Directory(static_cast<int>(state.range(0))));
}

// The least a run must do: list the names and write each modification time.
void BM_PlainReaddirUtimensat(benchmark::State& state)
{
    PlainReaddirUtimensat(state, Directory(static_cast<int>(state.range(0))));
}

// The least a run can do that must know each file's old time: a status read before each
// write.
void BM_PlainReaddirStatUtimensat(benchmark::State& state)
{
    PlainReaddirStatUtimensat(state, Directory(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_SetDatePreview)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetDateRun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetDateRunJournalled)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirUtimensat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStatUtimensat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(
        argc, argv,
        {{"BM_SetDatePreview", "BM_PlainReaddirStat", "preview / readdir+stat", "1.5"},
         {"BM_SetDateRun", "BM_PlainReaddirUtimensat", "run / readdir+utimensat", "1.5"},
         {"BM_SetDateRunJournalled", "BM_PlainReaddirUtimensat",
          "journalled run / readdir+utimensat", "1.5"},
         {"BM_SetDateRunJournalled", "BM_PlainReaddirStatUtimensat",
          "journalled run / readdir+stat+utimensat", nullptr},
         {"BM_PlainReaddirStatUtimensat", "BM_PlainReaddirUtimensat",
          "readdir+stat+utimensat / readdir+utimensat", nullptr}});
}
