// The rename dialog's full preview rebuild (scan, naming, list fill with column widths, the
// view's update) against a bare loop of readdir + stat + one lstat per file on the same
// directory.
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
#include <QSignalBlocker>

#include "core/Profile.h"
#include "core/Utf16.h"
#include "ui/DirectoryEdit.h"
#include "ui/NeuListCtrl.h"
#include "ui/WandeltagDlg.h"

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

// One directory of camera-named files per size, two files sharing each second.
const std::string& Directory(int nFiles)
{
    static std::map<int, std::string> dirs;
    auto it = dirs.find(nFiles);
    if (it != dirs.end())
        return it->second;
    if (g_root.empty()) {
        std::string tmpl = "/tmp/wandeltag-rename-dialog-bench-XXXXXX";
        if (!mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        g_root = tmpl;
    }
    const std::string dir = g_root + "/files" + std::to_string(nFiles);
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
        const time_t t = static_cast<time_t>(kMay + i / 2);
        const timespec times[2] = {{t, 0}, {t, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    return dirs.emplace(nFiles, dir).first->second;
}

// Opens the dialog's initialisation to the benchmark.
class BenchDlg : public CWandeltagDlg {
public:
    using CWandeltagDlg::OnInitDialog;
};

void BM_DialogPreviewRebuild(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const QString dir = QString::fromStdString(Directory(nFiles));
    BenchDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    {
        // The first rebuild is the benchmark's own.
        const QSignalBlocker blocker(dlg.m_editVerzeichnis);
        dlg.m_editVerzeichnis->setText(dir);
    }
    QApplication::processEvents();
    for (auto _ : state) {
        dlg.ProcessFiles(true);
        QApplication::processEvents();
        if (dlg.m_listFiles->GetItemCount() != nFiles)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * nFiles);
}

// The least a preview must do: list the names, read each entry's status and look up one
// target per file.
void BM_PlainReaddirStatLstat(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::string dir = Directory(nFiles);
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

BENCHMARK(BM_DialogPreviewRebuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStatLstat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the rebuild's time as a multiple of the floor.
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
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }

    void PrintRatios() const
    {
        for (const char* arg : {"10000", "100000"}) {
            const auto job = m_times.find(std::string("BM_DialogPreviewRebuild/") + arg);
            const auto floor = m_times.find(std::string("BM_PlainReaddirStatLstat/") + arg);
            if (job == m_times.end() || floor == m_times.end() || floor->second <= 0)
                continue;
            std::printf("%s files: dialog rebuild / readdir+stat+lstat = %.2f (target <= 2.0)\n",
                        arg, job->second / floor->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings of a file of the benchmark's own, so that no real settings are read.
    const std::string settings = "/tmp/wandeltag-rename-dialog-bench.ini";
    SetProfileName(DecodeUtf8(settings));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    if (!g_root.empty())
        RemoveTree(g_root);
    unlink(settings.c_str());
    return 0;
}
