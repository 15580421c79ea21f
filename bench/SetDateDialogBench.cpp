// The set-date dialog's full preview rebuild (scan, parse, format, list fill, the view's
// update) against a bare readdir + stat loop over the same directory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <QApplication>

#include "bench/support/BenchSupport.h"
#include "codec/Utf16.h"
#include "core/Profile.h"
#include "platform/OsLayer.h"
#include "qt/DirectoryEdit.h"
#include "qt/DlgTagwandel.h"
#include "qt/NeuListCtrl.h"

namespace {

// The settings file of the run lives in the same temporary directory as the files.
BenchFiles g_files("/tmp/wandeltag-setdate-dialog-bench-XXXXXX");

// One directory of date-named files per file count.
const std::string& Directory(int nFiles)
{
    return g_files.Directory("files", nFiles, [](int i) {
        // Mostly dates, every tenth name without one, as a photo folder has them.
        char name[80];
        if (i % 10 == 9)
            std::snprintf(name, sizeof name, "IMG_%06d.jpg", i);
        else
            std::snprintf(name, sizeof name, "%04d.%02d.%02d_%02d.%02d.%02d_%06d.jpg",
                          2000 + i % 25, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i / 60) % 60, i);
        return BenchFile{name, std::nullopt};
    });
}

void BM_DialogPreviewRebuild(benchmark::State& state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::string& dir = Directory(nFiles);
    CDlgTagwandel dlg(SystemOsLayer());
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
    PlainReaddirStat(state, Directory(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_DialogPreviewRebuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReaddirStat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The dialog never reads or writes the user's settings here.
    SetProfileName(DecodeUtf8(g_files.Root() + "/Wandeltag.ini"));
    return RunBenchmarks(argc, argv,
                         {{"BM_DialogPreviewRebuild", "BM_PlainReaddirStat",
                           "dialog preview rebuild / readdir+stat", "2.00"}});
}
