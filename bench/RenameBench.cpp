// The rename job's preview and run against bare system-call loops over the same directory:
// the preview against readdir + stat + one lstat per file, the run against readdir + stat +
// renameat2, and a run in which every file shares one second against one with distinct
// seconds.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/RenameJob.h"
#include "core/Utf16.h"
#include "platform/OsLayer.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

constexpr int64_t kMay = 1335880989;  // 2012-05-01 14:03:09 UTC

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

std::string g_root;

const std::string& Root()
{
    if (g_root.empty()) {
        std::string tmpl = "/tmp/wandeltag-rename-bench-XXXXXX";
        if (!mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        g_root = tmpl;
    }
    return g_root;
}

// How the files' modification times are spread.
enum class Seconds { pairs, distinct, shared };

// Fills dir (created afresh) with nFiles camera-named files.
void FillDirectory(const std::string& dir, int nFiles, Seconds seconds)
{
    RemoveTree(dir);
    mkdir(dir.c_str(), 0755);
    char name[40];
    for (int i = 0; i < nFiles; ++i) {
        std::snprintf(name, sizeof name, "/IMG_%06d.JPG", i);
        const std::string path = dir + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
        close(fd);
        const int64_t t = seconds == Seconds::shared  ? kMay
                          : seconds == Seconds::pairs ? kMay + i / 2
                                                      : kMay + i;
        const timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
}

// The preview directories are filled once per size; two files share each second, so the
// counters are exercised too.
const std::string& PreviewDirectory(int nFiles)
{
    static std::map<int, std::string> dirs;
    auto it = dirs.find(nFiles);
    if (it != dirs.end())
        return it->second;
    const std::string dir = Root() + "/preview" + std::to_string(nFiles);
    FillDirectory(dir, nFiles, Seconds::pairs);
    return dirs.emplace(nFiles, dir).first->second;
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
    const int nFiles = static_cast<int>(state.range(0));
    const std::string dir = PreviewDirectory(nFiles);
    std::string path;
    for (auto _ : state) {
        DIR* pDir = opendir(dir.c_str());
        if (!pDir) {
            state.SkipWithError("opendir failed");
            break;
        }
        while (const dirent* e = readdir(pDir)) {
            if (e->d_name[0] == '.')
                continue;
            struct stat st;
            benchmark::DoNotOptimize(fstatat(dirfd(pDir), e->d_name, &st, 0));
            benchmark::DoNotOptimize(st);
            path.assign(dir);
            path.push_back('/');
            path.append("2012.05.01_14.03.09_");
            path.append(e->d_name);
            benchmark::DoNotOptimize(lstat(path.c_str(), &st));
        }
        closedir(pDir);
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

// A run renames the directory away, so each iteration fills it again first; only the run
// itself is timed.
void RenameRun(benchmark::State& state, Seconds seconds)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::string dirBytes = Root() + "/run";
    const std::u16string dir = DecodeUtf8(dirBytes);
    for (auto _ : state) {
        FillDirectory(dirBytes, nFiles, seconds);
        RenameJobSink sink;
        const auto start = std::chrono::steady_clock::now();
        const RenameJobResult result =
            ProcessRenameJob(SystemOsLayer(), dir, kOptions, JobMode::run, sink);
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

void BM_RenameRunDistinctSeconds(benchmark::State& state)
{
    RenameRun(state, Seconds::distinct);
}

void BM_RenameRunSharedSecond(benchmark::State& state)
{
    RenameRun(state, Seconds::shared);
}

// The least a run must do: list, read each status, rename each file without replacing.
void BM_PlainReaddirStatRenameat2(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::string dir = Root() + "/run";
    std::string from;
    std::string to;
    for (auto _ : state) {
        FillDirectory(dir, nFiles, Seconds::pairs);
        const auto start = std::chrono::steady_clock::now();
        DIR* pDir = opendir(dir.c_str());
        if (!pDir) {
            state.SkipWithError("opendir failed");
            break;
        }
        while (const dirent* e = readdir(pDir)) {
            if (e->d_name[0] == '.' || e->d_name[0] == '2')
                continue;
            struct stat st;
            benchmark::DoNotOptimize(fstatat(dirfd(pDir), e->d_name, &st, 0));
            from.assign(dir);
            from.push_back('/');
            from.append(e->d_name);
            to.assign(dir);
            to.append("/2012.05.01_14.03.09_");
            to.append(e->d_name);
            benchmark::DoNotOptimize(syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD,
                                             to.c_str(), RENAME_NOREPLACE));
        }
        closedir(pDir);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

BENCHMARK(BM_RenamePreview)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStatLstat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameRun)->Arg(10000)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStatRenameat2)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(8)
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

// Prints the usual table, then each job's time as a multiple of its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool bMedian =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || bMedian)
                m_times[BaseName(run.run_name.str())] = {run.GetAdjustedRealTime(),
                                                         run.GetAdjustedCPUTime()};
        }
    }

    void PrintRatios() const
    {
        const struct {
            const char* pJob;
            const char* pBase;
            const char* pLabel;
            double dTarget;
            bool bManual;
        } pairs[] = {
            {"BM_RenamePreview/10000", "BM_PlainReaddirStatLstat/10000",
             "10000 files: preview / readdir+stat+lstat", 1.3, false},
            {"BM_RenamePreview/100000", "BM_PlainReaddirStatLstat/100000",
             "100000 files: preview / readdir+stat+lstat", 1.3, false},
            {"BM_RenameRun/10000", "BM_PlainReaddirStatRenameat2/10000",
             "10000 files: run / readdir+stat+renameat2", 1.5, true},
            {"BM_RenameRunSharedSecond/5000", "BM_RenameRunDistinctSeconds/5000",
             "5000 files: run sharing one second / distinct seconds", 3.0, true},
        };
        for (const auto& pair : pairs) {
            const auto job = m_times.find(pair.pJob);
            const auto base = m_times.find(pair.pBase);
            if (job == m_times.end() || base == m_times.end() || base->second.dReal <= 0 ||
                base->second.dCpu <= 0)
                continue;
            // The runs time themselves (their CPU time includes refilling the directory), so
            // only their real time counts.
            if (pair.bManual)
                std::printf("%s = %.2f real (target <= %.1f)\n", pair.pLabel,
                            job->second.dReal / base->second.dReal, pair.dTarget);
            else
                std::printf("%s = %.2f real, %.2f CPU (target <= %.1f)\n", pair.pLabel,
                            job->second.dReal / base->second.dReal,
                            job->second.dCpu / base->second.dCpu, pair.dTarget);
        }
    }

private:
    // "BM_X/10000/iterations:8/manual_time" -> "BM_X/10000"
    static std::string BaseName(const std::string& name)
    {
        const size_t nFirst = name.find('/');
        if (nFirst == std::string::npos)
            return name;
        const size_t nSecond = name.find('/', nFirst + 1);
        return nSecond == std::string::npos ? name : name.substr(0, nSecond);
    }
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
    if (!g_root.empty())
        RemoveTree(g_root);
    return 0;
}
