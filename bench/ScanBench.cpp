// The directory scan against a bare readdir + stat loop over the same directory.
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

#include "core/Scan.h"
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

// One directory per file count, filled once and removed when the program ends.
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
            std::string tmpl = "/tmp/wandeltag-bench-XXXXXX";
            if (!mkdtemp(tmpl.data())) {
                std::perror("mkdtemp");
                std::exit(1);
            }
            m_root = tmpl;
        }
        const std::string dir = m_root + "/files" + std::to_string(nFiles);
        mkdir(dir.c_str(), 0755);
        char name[64];
        for (int i = 0; i < nFiles; ++i) {
            std::snprintf(name, sizeof name, "/IMG_20231114_%06d.jpg", i);
            const std::string path = dir + name;
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) {
                std::perror(path.c_str());
                std::exit(1);
            }
            close(fd);
            const timespec times[2] = {{1700000000 + i, 123456789}, {1700000000 + i, 123456789}};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
        return m_dirs.emplace(nFiles, dir).first->second;
    }

private:
    std::string m_root;
    std::map<int, std::string> m_dirs;
};

BenchFiles g_files;

void BM_ScanDirectory(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::u16string dir = DecodeUtf8(g_files.Directory(nFiles));
    OsLayer& os = SystemOsLayer();
    for (auto _ : state) {
        RescureDataArray records;
        ScanDirectory(os, dir, records);
        if (records.GetSize() != static_cast<size_t>(nFiles))
            state.SkipWithError("wrong number of records");
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

// The least any scan must do: list the names and read each entry's status.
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

BENCHMARK(BM_ScanDirectory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the scan's time as a multiple of the plain loop's.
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
        for (const char* arg : {"10000", "100000"}) {
            const auto scan = m_times.find(std::string("BM_ScanDirectory/") + arg);
            const auto plain = m_times.find(std::string("BM_PlainReaddirStat/") + arg);
            if (scan == m_times.end() || plain == m_times.end() || plain->second.dReal <= 0 ||
                plain->second.dCpu <= 0)
                continue;
            std::printf(
                "%s files: scan / plain readdir+stat = %.2f real, %.2f CPU "
                "(target <= 1.50)\n",
                arg, scan->second.dReal / plain->second.dReal,
                scan->second.dCpu / plain->second.dCpu);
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
