// Filling the preview list as the job dialogs do on every keystroke, against a floor that
// only stores the same rows and against laying out every text with QFontMetrics.
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QStringList>
#include <QVector>

#include "bench/support/BenchSupport.h"
#include "qt/NeuListCtrl.h"

namespace {
const QStringList kHeaders{"Änderungsdatum", "Originaldateiname", "Neuer Dateiname"};

// Rows as the rename preview shows them: a date, an old name and a new name, all distinct.
QVector<QStringList> MakeRows(int nRows, int nVariant)
{
    QVector<QStringList> rows;
    rows.reserve(nRows);
    for (int i = 0; i < nRows; ++i) {
        const int nSecond = i % 60, nMinute = (i / 60) % 60, nHour = (i / 3600) % 24;
        const QString time = QString("%1.%2.%3")
                                 .arg(nHour, 2, 10, QChar('0'))
                                 .arg(nMinute, 2, 10, QChar('0'))
                                 .arg(nSecond, 2, 10, QChar('0'));
        const QString name = QString("IMG_%1.JPG").arg(i, 6, 10, QChar('0'));
        rows.append({QString("05.03.2011 %1").arg(QString(time).replace('.', ':')), name,
                     QString("2011.03.05_%1_%2%3").arg(time, name).arg(nVariant ? "x" : "")});
    }
    return rows;
}

std::unique_ptr<CNeuListCtrl> ShownList()
{
    auto pList = std::make_unique<CNeuListCtrl>();
    pList->resize(800, 400);
    pList->show();
    QApplication::processEvents();
    return pList;
}

void Fill(CNeuListCtrl& list, const QVector<QStringList>& rows)
{
    list.SetColumns(kHeaders);
    list.BeginFill();
    for (const QStringList& row : rows) list.AddRow(row);
    list.EndFill();
    QApplication::processEvents();
}

// Floor: keeping the rows, nothing else.
void BM_StoreOnlyFloor(benchmark::State& state)
{
    const auto rows = MakeRows(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) {
        QVector<QStringList> stored;
        for (const QStringList& row : rows) stored.append(row);
        benchmark::DoNotOptimize(stored.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Keeping the rows and laying out every text once in the list's font, without the view.
void BM_StoreAndLayOutEachText(benchmark::State& state)
{
    const auto rows = MakeRows(static_cast<int>(state.range(0)), 0);
    const auto pList = ShownList();
    const QFontMetrics fm(pList->font());
    for (auto _ : state) {
        QVector<QStringList> stored;
        int nWidths[3] = {0, 0, 0};
        for (const QStringList& row : rows) {
            stored.append(row);
            for (int i = 0; i < 3; ++i)
                nWidths[i] = std::max(nWidths[i], fm.horizontalAdvance(row[i]) + 12);
        }
        benchmark::DoNotOptimize(stored.data());
        benchmark::DoNotOptimize(nWidths);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A first fill of a fresh list: every text measured.
void BM_FirstFill(benchmark::State& state)
{
    const auto rows = MakeRows(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto pList = ShownList();
        state.ResumeTiming();
        Fill(*pList, rows);
        state.PauseTiming();
        pList.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The keystroke case: the same list refilled, the new-name column changed every time.
void BM_Refill(benchmark::State& state)
{
    const auto rowsA = MakeRows(static_cast<int>(state.range(0)), 0);
    const auto rowsB = MakeRows(static_cast<int>(state.range(0)), 1);
    const auto pList = ShownList();
    Fill(*pList, rowsA);
    bool bFlip = false;
    for (auto _ : state) {
        Fill(*pList, bFlip ? rowsA : rowsB);
        bFlip = !bFlip;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Row by row, without a fill: what the batch saves.
void BM_RowByRow(benchmark::State& state)
{
    const auto rows = MakeRows(static_cast<int>(state.range(0)), 0);
    const auto pList = ShownList();
    for (auto _ : state) {
        pList->SetColumns(kHeaders);
        for (const QStringList& row : rows) pList->AddRow(row);
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
}  // namespace

BENCHMARK(BM_StoreOnlyFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreAndLayOutEachText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowByRow)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
