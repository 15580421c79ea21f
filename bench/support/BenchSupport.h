// What the benchmark programs share: a temporary tree of test files removed when the program
// ends, the bare system-call loops that serve as floors, and a main that prints each job's
// time as a multiple of its floor after the usual table.
#pragma once

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Removes path and, if it is a directory, everything in it; follows no symbolic link.
inline void RemoveTree(const std::string& path)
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

// One empty file to create: its name in the directory and, when set, the access and
// modification time it gets.
struct BenchFile {
    std::string strName;
    std::optional<timespec> time;
};

// Makes dir afresh (removing what was there) and creates nFiles files in it as fileOf(i)
// describes the i-th. Ends the program when a file cannot be created: every figure after
// that would be meaningless.
template <class FileOf>
void FillDirectory(const std::string& dir, int nFiles, FileOf fileOf)
{
    RemoveTree(dir);
    mkdir(dir.c_str(), 0755);
    for (int i = 0; i < nFiles; ++i) {
        const BenchFile file = fileOf(i);
        const std::string path = dir + "/" + file.strName;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
        close(fd);
        if (file.time) {
            const timespec times[2] = {*file.time, *file.time};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
    }
}

// A temporary directory made from a mkdtemp template on first use, and directories of test
// files in it, one per file count, each filled once. The whole tree goes when the object is
// destroyed; as a global it also goes when the program ends through std::exit.
class BenchFiles {
public:
    explicit BenchFiles(const char* pTemplate) : m_strTemplate(pTemplate) {}
    BenchFiles(const BenchFiles&) = delete;
    BenchFiles& operator=(const BenchFiles&) = delete;
    ~BenchFiles()
    {
        if (!m_strRoot.empty())
            RemoveTree(m_strRoot);
    }

    const std::string& Root()
    {
        if (m_strRoot.empty()) {
            std::string tmpl = m_strTemplate;
            if (!mkdtemp(tmpl.data())) {
                std::perror("mkdtemp");
                std::exit(1);
            }
            m_strRoot = tmpl;
        }
        return m_strRoot;
    }

    // Root()/<pStem><nFiles>, filled by FillDirectory with fileOf on the first call.
    template <class FileOf>
    const std::string& Directory(const char* pStem, int nFiles, FileOf fileOf)
    {
        std::string dir = Root() + "/" + pStem + std::to_string(nFiles);
        auto it = m_dirs.find(dir);
        if (it != m_dirs.end())
            return *it;
        FillDirectory(dir, nFiles, fileOf);
        return *m_dirs.insert(std::move(dir)).first;
    }

private:
    std::string m_strTemplate;
    std::string m_strRoot;
    std::set<std::string> m_dirs;
};

// Floor of a scan: list the names and read each entry's status.
inline void PlainReaddirStat(benchmark::State& state, const std::string& dir)
{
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
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Floor of a rename preview: list the names, read each entry's status and look up one target
// per file, the name with pTargetPrefix in front.
inline void PlainReaddirStatLstat(benchmark::State& state, const std::string& dir,
                                  const char* pTargetPrefix)
{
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
            path.append(pTargetPrefix);
            path.append(e->d_name);
            benchmark::DoNotOptimize(lstat(path.c_str(), &st));
        }
        closedir(pDir);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Which times a ratio line compares.
enum class RatioTimes {
    realAndCpu,  // "= x real, y CPU"
    realOnly,    // "= x real": the job times itself, so its CPU time holds unmeasured work
    plain,       // "= x": real time, in the older form of one program's line
};

// One ratio line per argument the job ran with, the job's time over the floor's with the same
// argument: "<arg> files: <pLabel> = ... (target <= <pTarget>)".
struct RatioPair {
    const char* pJob;    // benchmark function names, without arguments
    const char* pFloor;
    const char* pLabel;
    const char* pTarget;  // printed as it stands
    RatioTimes times = RatioTimes::realAndCpu;
};

// Prints the usual table, then, on PrintRatios, each job's time as a multiple of its floor.
// With repetitions the median stands for a benchmark, otherwise its one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioPair> pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool bMedian =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || bMedian)
                m_times[run.run_name.function_name][run.run_name.args] = {
                    run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }

    void PrintRatios() const
    {
        for (const RatioPair& pair : m_pairs) {
            const auto job = m_times.find(pair.pJob);
            const auto floor = m_times.find(pair.pFloor);
            if (job == m_times.end() || floor == m_times.end())
                continue;
            for (const auto& [arg, jobTimes] : job->second) {
                const auto floorTimes = floor->second.find(arg);
                if (floorTimes == floor->second.end() || floorTimes->second.dReal <= 0)
                    continue;
                const double dReal = jobTimes.dReal / floorTimes->second.dReal;
                if (pair.times == RatioTimes::plain) {
                    std::printf("%s files: %s = %.2f (target <= %s)\n", arg.c_str(), pair.pLabel,
                                dReal, pair.pTarget);
                } else if (pair.times == RatioTimes::realOnly) {
                    std::printf("%s files: %s = %.2f real (target <= %s)\n", arg.c_str(),
                                pair.pLabel, dReal, pair.pTarget);
                } else if (floorTimes->second.dCpu > 0) {
                    std::printf("%s files: %s = %.2f real, %.2f CPU (target <= %s)\n",
                                arg.c_str(), pair.pLabel, dReal,
                                jobTimes.dCpu / floorTimes->second.dCpu, pair.pTarget);
                }
            }
        }
    }

private:
    struct Times {
        double dReal;
        double dCpu;
    };
    // Arguments in numeric order ("5000" before "10000" before "100000").
    struct ArgLess {
        bool operator()(const std::string& a, const std::string& b) const
        {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        }
    };
    std::vector<RatioPair> m_pairs;
    std::map<std::string, std::map<std::string, Times, ArgLess>> m_times;
};

// The body of every benchmark main after its own set-up: runs the benchmarks the command line
// selects, then prints the ratio lines of pairs. Without pairs the reporter is the one the
// command line chooses. Returns the program's exit code.
inline int RunBenchmarks(int& argc, char** argv, std::vector<RatioPair> pairs = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (pairs.empty()) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        RatioReporter reporter(std::move(pairs));
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatios();
    }
    benchmark::Shutdown();
    return 0;
}
