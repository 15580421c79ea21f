// The set-date job's preview and run against bare system-call loops over the same directory:
// the preview against readdir + stat, the run against readdir + stat + utimensat.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/SetDateJob.h"
#include "core/Utf16.h"
#include "platform/OsLayer.h"

namespace {

void RemoveTree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* pDir = opendir(path.c_str())) {
            while (const dirent* e = readdir(pDir)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..")
                    RemoveTree(path + "/" + name);
            }
            closedir(pDir);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// One directory of date-named files per file count, filled once, removed at the end.
class BenchFiles {
public:
    ~BenchFiles()
    {
        if (!m_root.empty())
            RemoveTree(m_root);
    }

    const std::string& Directory(int nFiles)
    {
        auto it = m_dirs.find(nFiles);
        if (it != m_dirs.end())
            return it->second;
        if (m_root.empty()) {
            std::string tmpl = "/tmp/wandeltag-setdate-bench-XXXXXX";
            if (!mkdtemp(tmpl.data())) {
                std::perror("mkdtemp");
                std::exit(1);
            }
            m_root = tmpl;
        }
        const std::string dir = m_root + "/files" + std::to_string(nFiles);
        mkdir(dir.c_str(), 0755);
        char name[80];
        for (int i = 0; i < nFiles; ++i) {
            // Dates spread over years, months and times, as a photo folder has them.
            std::snprintf(name, sizeof name, "/%04d.%02d.%02d_%02d.%02d.%02d_%06d.jpg",
                          2000 + i % 25, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i / 60) % 60, i);
            const std::string path = dir + name;
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) {
                std::perror(path.c_str());
                std::exit(1);
            }
            close(fd);
        }
        return m_dirs.emplace(nFiles, dir).first->second;
    }

private:
    std::string m_root;
    std::map<int, std::string> m_dirs;
};

BenchFiles g_files;

class CountingSink : public SetDateSink {
public:
    void OnPreviewRow(const RescureData&, std::u16string_view strDate, bool bOk) override
    {
        m_nOk += bOk;
        benchmark::DoNotOptimize(strDate.data());
    }
    size_t m_nOk = 0;
};

void BM_SetDatePreview(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::u16string dir = DecodeUtf8(g_files.Directory(nFiles));
    for (auto _ : state) {
        CountingSink sink;
        const SetDateResult result =
            ProcessSetDateJob(SystemOsLayer(), dir, 3600, JobMode::preview, sink);
        if (result.nFiles != static_cast<size_t>(nFiles) || sink.m_nOk != result.nFiles)
            state.SkipWithError("wrong preview");
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

void BM_SetDateRun(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::u16string dir = DecodeUtf8(g_files.Directory(nFiles));
    for (auto _ : state) {
        SetDateSink sink;
        const SetDateResult result =
            ProcessSetDateJob(SystemOsLayer(), dir, 3600, JobMode::run, sink);
        if (result.bStopped || result.nChanged != static_cast<size_t>(nFiles))
            state.SkipWithError("wrong run");
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

// The least a preview must do: list the names and read each entry's status.
void BM_PlainReaddirStat(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::string dir = g_files.Directory(nFiles);
    std::string path;
    for (auto _ : state) {
        DIR* pDir = opendir(dir.c_str());
        if (!pDir) {
            state.SkipWithError("opendir failed");
            break;
        }
        while (const dirent* e = readdir(pDir)) {
            path.assign(dir);
            path.push_back('/');
            path.append(e->d_name);
            struct stat st;
            benchmark::DoNotOptimize(stat(path.c_str(), &st));
            benchmark::DoNotOptimize(st);
        }
        closedir(pDir);
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

// The least a run must do: list, read each status, write each modification time.
void BM_PlainReaddirStatUtimensat(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::string dir = g_files.Directory(nFiles);
    std::string path;
    int64_t nTime = 1348652911;
    for (auto _ : state) {
        DIR* pDir = opendir(dir.c_str());
        if (!pDir) {
            state.SkipWithError("opendir failed");
            break;
        }
        while (const dirent* e = readdir(pDir)) {
            if (e->d_name[0] == '.')
                continue;
            path.assign(dir);
            path.push_back('/');
            path.append(e->d_name);
            struct stat st;
            benchmark::DoNotOptimize(stat(path.c_str(), &st));
            benchmark::DoNotOptimize(st);
            const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(++nTime), 0}};
            benchmark::DoNotOptimize(utimensat(AT_FDCWD, path.c_str(), times, 0));
        }
        closedir(pDir);
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

BENCHMARK(BM_SetDatePreview)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetDateRun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStatUtimensat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Prints the usual table, then each job's time as a multiple of its floor.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark, otherwise its one run.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool bMedian =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || bMedian)
                m_times[run.run_name.str()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }

    void PrintRatios() const
    {
        const struct {
            const char* pJob;
            const char* pFloor;
            const char* pLabel;
            double dTarget;
        } pairs[] = {
            {"BM_SetDatePreview/", "BM_PlainReaddirStat/", "preview / readdir+stat", 2.0},
            {"BM_SetDateRun/", "BM_PlainReaddirStatUtimensat/", "run / readdir+stat+utimensat",
             1.5},
        };
        for (const auto& pair : pairs) {
            for (const char* arg : {"10000", "100000"}) {
                const auto job = m_times.find(std::string(pair.pJob) + arg);
                const auto floor = m_times.find(std::string(pair.pFloor) + arg);
                if (job == m_times.end() || floor == m_times.end() || floor->second.dReal <= 0 ||
                    floor->second.dCpu <= 0)
                    continue;
                std::printf("%s files: %s = %.2f real, %.2f CPU (target <= %.2f)\n", arg,
                            pair.pLabel, job->second.dReal / floor->second.dReal,
                            job->second.dCpu / floor->second.dCpu, pair.dTarget);
            }
        }
    }

private:
    struct Times {
        double dReal;
        double dCpu;
    };
    std::map<std::string, Times> m_times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
