// What the benchmark programs share: a temporary tree of test files removed when the program
// ends, the bare system-call loops that serve as floors, and a main that prints each job's
// time as a multiple of its floor after the usual table.
#pragma once

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/OsLayer.h"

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
//
// The files are created in an order that has nothing to do with i (steps of a prime through
// the counts), as in a folder put together from several cameras or copies: created in the
// order of their names, their inodes lay in that order too, and a job going through the
// folder by name wrote them one after the other while the floor, in the listing's order,
// jumped about. A set-date run over 100,000 files was 1.0 times its floor on such a folder
// and 1.3 times on one made out of order. bench/cli-bench.sh makes its folders the same way.
template <class FileOf>
void FillDirectory(const std::string& dir, int nFiles, FileOf fileOf)
{
    RemoveTree(dir);
    mkdir(dir.c_str(), 0755);
    constexpr int64_t kStep = 7919;
    const bool bStep = nFiles % kStep != 0;  // then the steps reach every i once
    for (int k = 0; k < nFiles; ++k) {
        const int i = bStep ? static_cast<int>(k * kStep % nFiles) : k;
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

// The floors are the loops a careful C programmer would write for the job's system calls: the
// directory opened once, every call on a name relative to it.

// Calls act(dirFd, name) for every entry of dir but "." and "..".
template <class Act>
bool ForEachName(const std::string& dir, Act act)
{
    DIR* pDir = opendir(dir.c_str());
    if (!pDir)
        return false;
    const int dirFd = dirfd(pDir);
    while (const dirent* e = readdir(pDir)) {
        const char* pName = e->d_name;
        if (pName[0] == '.' && (pName[1] == '\0' || (pName[1] == '.' && pName[2] == '\0')))
            continue;
        act(dirFd, pName);
    }
    closedir(pDir);
    return true;
}

// Floor of a scan: list the names and read each entry's status.
inline void PlainReaddirStat(benchmark::State& state, const std::string& dir)
{
    for (auto _ : state) {
        const bool bOpened = ForEachName(dir, [](int dirFd, const char* pName) {
            struct stat st;
            benchmark::DoNotOptimize(fstatat(dirFd, pName, &st, 0));
            benchmark::DoNotOptimize(st);
        });
        if (!bOpened) {
            state.SkipWithError("opendir failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Floor of a rename preview: list the names, read each entry's status and look up one target
// per file, the name with pTargetPrefix in front.
inline void PlainReaddirStatLstat(benchmark::State& state, const std::string& dir,
                                  const char* pTargetPrefix)
{
    std::string target;
    for (auto _ : state) {
        const bool bOpened = ForEachName(dir, [&](int dirFd, const char* pName) {
            struct stat st;
            benchmark::DoNotOptimize(fstatat(dirFd, pName, &st, 0));
            benchmark::DoNotOptimize(st);
            target.assign(pTargetPrefix);
            target.append(pName);
            benchmark::DoNotOptimize(fstatat(dirFd, target.c_str(), &st, AT_SYMLINK_NOFOLLOW));
        });
        if (!bOpened) {
            state.SkipWithError("opendir failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Floor of a set-date run: list the names and write each file's modification time, the
// access time left alone.
inline void PlainReaddirUtimensat(benchmark::State& state, const std::string& dir)
{
    time_t nTime = 1348652911;
    for (auto _ : state) {
        const bool bOpened = ForEachName(dir, [&](int dirFd, const char* pName) {
            const timespec times[2] = {{0, UTIME_OMIT}, {++nTime, 0}};
            benchmark::DoNotOptimize(utimensat(dirFd, pName, times, 0));
        });
        if (!bOpened) {
            state.SkipWithError("opendir failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same with each file's status read right before its write: the least a run that must
// know each file's old time (for its journal) can do.
inline void PlainReaddirStatUtimensat(benchmark::State& state, const std::string& dir)
{
    time_t nTime = 1348652911;
    for (auto _ : state) {
        const bool bOpened = ForEachName(dir, [&](int dirFd, const char* pName) {
            struct stat st;
            benchmark::DoNotOptimize(fstatat(dirFd, pName, &st, AT_SYMLINK_NOFOLLOW));
            benchmark::DoNotOptimize(st);
            const timespec times[2] = {{0, UTIME_OMIT}, {++nTime, 0}};
            benchmark::DoNotOptimize(utimensat(dirFd, pName, times, AT_SYMLINK_NOFOLLOW));
        });
        if (!bOpened) {
            state.SkipWithError("opendir failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Which times a ratio line compares.
enum class RatioTimes {
    realAndCpu,  // real and CPU time
    realOnly,    // real time: the job times itself, so its CPU time holds unmeasured work
};

// One ratio line per argument the job ran with, the job's time over the floor's with the same
// argument: "<arg> files: <pLabel> = ... (target <= <pTarget>)".
struct RatioPair {
    const char* pJob;    // benchmark function names, without arguments
    const char* pFloor;
    const char* pLabel;
    const char* pTarget;  // printed as it stands; nullptr: a figure without a target
    RatioTimes times = RatioTimes::realAndCpu;
};

// Prints the usual table, then, on PrintRatios, each job's time as a multiple of its floor:
// the ratio of the medians over the repetitions, and the lowest and highest ratio of the
// repetitions taken pairwise in the order they ran (the k-th run of the job over the k-th of
// the floor), with the medians and ranges of both times behind it.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioPair> pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            Times& times = m_times[run.run_name.function_name][run.run_name.args];
            times.real.push_back(run.GetAdjustedRealTime());
            times.cpu.push_back(run.GetAdjustedCPUTime());
            times.unit = benchmark::GetTimeUnitString(run.time_unit);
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
                if (floorTimes == floor->second.end())
                    continue;
                const Times& f = floorTimes->second;
                const Spread real = RatioSpread(jobTimes.real, f.real);
                if (real.dMedian <= 0)
                    continue;
                std::printf("%s files: %s = %.2f (%.2f-%.2f) real", arg.c_str(), pair.pLabel,
                            real.dMedian, real.dLow, real.dHigh);
                const Spread cpu = RatioSpread(jobTimes.cpu, f.cpu);
                if (pair.times == RatioTimes::realAndCpu && cpu.dMedian > 0)
                    std::printf(", %.2f (%.2f-%.2f) CPU", cpu.dMedian, cpu.dLow, cpu.dHigh);
                if (pair.pTarget)
                    std::printf(" (target <= %s)", pair.pTarget);
                std::printf("; %zu runs, job %s, floor %s\n",
                            std::min(jobTimes.real.size(), f.real.size()),
                            Describe(jobTimes).c_str(), Describe(f).c_str());
            }
        }
    }

private:
    struct Times {
        std::vector<double> real;  // one per repetition, in the order they ran
        std::vector<double> cpu;
        const char* unit = "";
    };
    struct Spread {
        double dMedian = 0, dLow = 0, dHigh = 0;
    };

    static double Median(std::vector<double> values)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    static Spread RatioSpread(const std::vector<double>& job, const std::vector<double>& floor)
    {
        Spread spread;
        const double dFloor = Median(floor);
        if (dFloor <= 0 || job.empty())
            return spread;
        spread.dMedian = Median(job) / dFloor;
        spread.dLow = spread.dHigh = spread.dMedian;
        for (size_t i = 0; i < std::min(job.size(), floor.size()); ++i) {
            if (floor[i] <= 0)
                continue;
            spread.dLow = std::min(spread.dLow, job[i] / floor[i]);
            spread.dHigh = std::max(spread.dHigh, job[i] / floor[i]);
        }
        return spread;
    }

    // "<median> <unit> [<lowest>-<highest>]" of the real times.
    static std::string Describe(const Times& times)
    {
        const auto [low, high] = std::minmax_element(times.real.begin(), times.real.end());
        char text[96];
        std::snprintf(text, sizeof text, "%.1f %s [%.1f-%.1f]", Median(times.real), times.unit,
                      *low, *high);
        return text;
    }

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
//
// Unless the command line says otherwise, every benchmark is warmed up and repeated five
// times, and the repetitions of all benchmarks run in a shuffled order, so that a job and its
// floor take turns and a slow spell of the shared machine falls on both.
inline int RunBenchmarks(int& argc, char** argv, std::vector<RatioPair> pairs = {})
{
    // The jobs run here pass after pass in one process, as in the dialogs, and keep their
    // freed memory as the dialogs do.
    KeepFreedMemoryForNextPass();
    std::vector<char*> args(argv, argv + argc);
    auto given = [&](const char* pFlag) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], pFlag, std::strlen(pFlag)) == 0)
                return true;
        return false;
    };
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char warmUp[] = "--benchmark_min_warmup_time=0.2";
    if (!given("--benchmark_repetitions"))
        args.insert(args.begin() + 1, repetitions);
    if (!given("--benchmark_enable_random_interleaving"))
        args.insert(args.begin() + 1, interleave);
    if (!given("--benchmark_min_warmup_time"))
        args.insert(args.begin() + 1, warmUp);
    int nArgs = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&nArgs, args.data());
    if (benchmark::ReportUnrecognizedArguments(nArgs, args.data()))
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
