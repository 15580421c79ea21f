// The directory scan against a bare readdir + stat loop over the same directory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/support/BenchSupport.h"
#include "codec/Utf16.h"
#include "core/Scan.h"
#include "platform/OsLayer.h"

namespace {

BenchFiles g_files("/tmp/wandeltag-bench-XXXXXX");

// One directory of camera-named files per file count, each file a second after the last.
const std::string& Directory(int nFiles)
{
    return g_files.Directory("files", nFiles, [](int i) {
        char name[64];
        std::snprintf(name, sizeof name, "IMG_20231114_%06d.jpg", i);
        // File 5, for example, is IMG_20231114_000005.jpg with the time 1700000005 s plus
        // 123456789 ns, so names and times rise together.
        return BenchFile{name, timespec{1700000000 + i, 123456789}};
    });
}

void BM_ScanDirectory(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::u16string dir = DecodeUtf8(Directory(nFiles));
    OsLayer& os = SystemOsLayer();
    for (auto _ : state) {
        // A new array for each pass, so that the count checked below is that of this scan alone;
        // its destruction falls inside the timing.
        RescureDataArray records;
        ScanDirectory(os, dir, records);
        if (records.GetSize() != static_cast<size_t>(nFiles))
            state.SkipWithError("wrong number of records");
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

// The name order alone, on the records as the listing gives them (a hash order on ext4).
void BM_SortByName(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::u16string dir = DecodeUtf8(Directory(nFiles));
    // Listed once, before the timing, and with only the names filled in: the sort is measured
    // without any status read.
    RescureDataArray listed;
    {
        ScopedDirectory opened(SystemOsLayer(), dir);
        SystemOsLayer().ListDirectory(opened.Handle(), [&](DirEntry& e) {
            RescureData record;
            record.m_strName = std::move(e.strName);
            listed.Add(std::move(record));
        });
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The sort works in place, so each pass needs its own unsorted copy; without it, every
        // pass after the first would sort records already in order. The copy is made while the
        // clock is paused.
        RescureDataArray records = listed;
        state.ResumeTiming();
        records.SortByName();
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

void BM_PlainReaddirStat(benchmark::State& state)
{
    PlainReaddirStat(state, Directory(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_ScanDirectory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByName)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The pair is matched by benchmark name, so renaming either function means changing its string
    // here too. BM_SortByName is in no pair and gets no ratio.
    return RunBenchmarks(
        argc, argv,
        {{"BM_ScanDirectory", "BM_PlainReaddirStat", "scan / plain readdir+stat", "1.50"}});
}
