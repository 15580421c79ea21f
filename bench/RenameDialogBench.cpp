// The rename dialog's full preview rebuild (scan, naming, list fill with column widths, the
// view's update) against a bare loop of readdir + stat + one lstat per file on the same
// directory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include <QApplication>
#include <QSignalBlocker>

#include "bench/support/BenchSupport.h"
#include "codec/Utf16.h"
#include "core/Profile.h"
#include "platform/OsLayer.h"
#include "qt/DirectoryEdit.h"
#include "qt/NeuListCtrl.h"
#include "qt/WandeltagDlg.h"

namespace {

constexpr int64_t kMay = 1335880989;  // 2012-05-01 14:03:09 UTC

BenchFiles g_files("/tmp/wandeltag-rename-dialog-bench-XXXXXX");

// One directory of camera-named files per size, two files sharing each second.
const std::string& Directory(int nFiles)
{
    return g_files.Directory("files", nFiles, [](int i) {
        char name[40];
        std::snprintf(name, sizeof name, "IMG_%06d.JPG", i);
        return BenchFile{name, timespec{static_cast<time_t>(kMay + i / 2), 0}};
    });
}

// Opens the dialog's initialisation to the benchmark.
class BenchDlg : public CWandeltagDlg {
public:
    using CWandeltagDlg::CWandeltagDlg;
    using CWandeltagDlg::OnInitDialog;
};

void BM_DialogPreviewRebuild(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const QString dir = QString::fromStdString(Directory(nFiles));
    BenchDlg dlg(SystemOsLayer());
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
    PlainReaddirStatLstat(state, Directory(static_cast<int>(state.range(0))),
                          "2012.05.01_14.03.09_");
}

BENCHMARK(BM_DialogPreviewRebuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStatLstat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings of a file of the benchmark's own, so that no real settings are read.
    const std::string settings = "/tmp/wandeltag-rename-dialog-bench.ini";
    SetProfileName(DecodeUtf8(settings));
    const int nResult = RunBenchmarks(
        argc, argv,
        {{"BM_DialogPreviewRebuild", "BM_PlainReaddirStatLstat",
          "dialog rebuild / readdir+stat+lstat", "2.0", RatioTimes::realOnly}});
    unlink(settings.c_str());
    return nResult;
}
