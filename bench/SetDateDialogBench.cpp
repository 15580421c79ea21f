// The set-date dialog's full preview rebuild (scan, parse, format, list fill, the view's
// update) against a bare readdir + stat loop over the same directory.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "core/Profile.h"
#include "core/Utf16.h"
#include "ui/DirectoryEdit.h"
#include "ui/DlgTagwandel.h"
#include "ui/NeuListCtrl.h"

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

// One directory of date-named files per file count, filled once, removed at the end; the
// settings file of the run lives there too.
class BenchFiles {
public:
    ~BenchFiles()
    {
        if (!m_root.empty())
            RemoveTree(m_root);
    }

    const std::string& Root()
    {
        if (m_root.empty()) {
            std::string tmpl = "/tmp/wandeltag-setdate-dialog-bench-XXXXXX";
            if (!mkdtemp(tmpl.data())) {
                std::perror("mkdtemp");
                std::exit(1);
            }
            m_root = tmpl;
        }
        return m_root;
    }

    const std::string& Directory(int nFiles)
    {
        auto it = m_dirs.find(nFiles);
        if (it != m_dirs.end())
            return it->second;
        const std::string dir = Root() + "/files" + std::to_string(nFiles);
        mkdir(dir.c_str(), 0755);
        char name[80];
        for (int i = 0; i < nFiles; ++i) {
            // Mostly dates, every tenth name without one, as a photo folder has them.
            if (i % 10 == 9)
                std::snprintf(name, sizeof name, "/IMG_%06d.jpg", i);
            else
                std::snprintf(name, sizeof name, "/%04d.%02d.%02d_%02d.%02d.%02d_%06d.jpg",
                              2000 + i % 25, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i / 60) % 60,
                              i);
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

void BM_DialogPreviewRebuild(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::string& dir = g_files.Directory(nFiles);
    CDlgTagwandel dlg;
    dlg.show();
    // Setting the field rebuilds once; the loop measures the rebuilds after it.
    dlg.m_editVerzeichnis->setText(QString::fromStdString(dir));
    QApplication::processEvents();
    for (auto _ : state) {
        dlg.ProcessFiles(true);
        QApplication::processEvents();
        if (dlg.m_listFiles->GetItemCount() != nFiles)
            state.SkipWithError("wrong number of rows");
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

// The least any preview must do: list the names and read each entry's status.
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

BENCHMARK(BM_DialogPreviewRebuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the rebuild's time as a multiple of the plain loop's.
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
            const auto job = m_times.find(std::string("BM_DialogPreviewRebuild/") + arg);
            const auto floor = m_times.find(std::string("BM_PlainReaddirStat/") + arg);
            if (job == m_times.end() || floor == m_times.end() || floor->second.dReal <= 0 ||
                floor->second.dCpu <= 0)
                continue;
            std::printf(
                "%s files: dialog preview rebuild / readdir+stat = %.2f real, %.2f CPU "
                "(target <= 2.00)\n",
                arg, job->second.dReal / floor->second.dReal,
                job->second.dCpu / floor->second.dCpu);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The dialog never reads or writes the user's settings here.
    SetProfileName(DecodeUtf8(g_files.Root() + "/Wandeltag.ini"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
