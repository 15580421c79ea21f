// The set-date job: preview and run in one pass over the scan.
#include "core/SetDateJob.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory_resource>
#include <vector>

#include "codec/Utf16.h"
#include "core/BatchAhead.h"
#include "core/DateParser.h"
#include "core/Journal.h"
#include "core/TextFormat.h"
#include "platform/OsLayer.h"

namespace {

// The file is no longer there (or its path can no longer be followed): counted as an error
// like a name without a date; the run goes on. No length of a path is an error by itself;
// only a path the system itself cannot take.
bool IsGone(const OsError& error)
{
    return error.kind == OsErrorKind::gone || error.kind == OsErrorKind::notDirectory ||
           error.kind == OsErrorKind::nameTooLong;
}

// The message that ends the run at a file whose time cannot be written. The path stays as
// it is (a dialog shows it readably, the command line escapes it).
std::u16string StopReason(const OsError& error, std::u16string_view path)
{
    const std::u16string strShown(path);
    switch (error.kind) {
        case OsErrorKind::accessDenied:
            return ReplacePlaceholder1(u"Zugriff auf %1 wurde verweigert.", strShown);
        case OsErrorKind::sharingViolation:
            return ReplacePlaceholder1(u"Freigabeverletzung beim Zugriff auf %1.", strShown);
        default:
            return strShown + u"\n" + error.strText;
    }
}

// The short form of a write's refusal for the preview's status column.
std::u16string_view ShortReason(const OsError& error)
{
    switch (error.kind) {
        case OsErrorKind::accessDenied:
            return u"Zugriff verweigert";
        case OsErrorKind::sharingViolation:
            return u"von einem anderen Programm geöffnet";
        default:
            return error.strText;
    }
}

// What the job needs to know of a file before acting on it: the date its name gives and, for
// a file the listing gave by name only and whose name has a date, what its status says. Kept
// small: each slot passes from the preparing thread's cache to the job's.
struct Prepared {
    CDateValue value;
    SYSTEMTIME st{};
    bool bDate = false;
    bool bStatusRead = false;
    // From the status read: the file is gone, or no longer a file (a directory put in its
    // place is not this job's).
    bool bGone = false;
    bool bLink = false;
    bool bReadOnly = false;
    int32_t nTimeError = 0;
    int64_t nModSeconds = INT64_MIN;
    uint64_t nFileOrder = 0;  // DirEntry::nFileOrder
};

// Fills a record's slot: the date its name gives and, for a file the listing gave by name
// only and whose name has a date, what its status says. It runs ahead of the job on a second
// thread where the layer allows it (BatchAhead): over 10,000 files a set-date run took 1.95
// times readdir + utimensat with the status read in line, and the status read alone 0.6 of
// it; ahead, the two calls overlap, as a plain C loop with a second thread showed (stat +
// utimensat 56 ms, with the stat ahead 37 ms, utimensat alone 37 ms). In the preview, which
// writes nothing, the job prepares batches too: a worker alone made the preview of 100,000
// files slower than doing it all in line (1.79 against 1.40 times readdir + stat; shared,
// 1.00).
void Prepare(OsLayer& os, const DirHandle& dir, const RescureData& record, int32_t nKorrekturzeit,
             Prepared& slot)
{
    slot = Prepared{};
    slot.bDate = DateFromName(record.m_strName, nKorrekturzeit, slot.value, &slot.st);
    // Only a file whose name has a date is looked at: the others are errors whatever their
    // status.
    slot.bStatusRead = slot.bDate && record.m_bNameOnly;
    if (!slot.bStatusRead)
        return;
    DirEntry status;
    const OsError error = os.ReadStatus(dir, record.m_strName, status);
    slot.bGone = IsGone(error) || (!error.Failed() && status.bDirectory);
    slot.bLink = status.bLink;
    slot.bReadOnly = status.bReadOnly;
    slot.nTimeError = status.nTimeError;
    slot.nModSeconds = status.bTimeValid ? status.nModSeconds : INT64_MIN;
    slot.nFileOrder = status.nFileOrder;
}

// Takes the status the preparation read for a record the listing gave by name only; a record
// listed with its status keeps it. False when the file is gone (or no longer a file).
bool CurrentStatus(const Prepared& prepared, RescureData& record)
{
    if (!prepared.bStatusRead)
        return true;
    if (prepared.bGone)
        return false;
    record.m_bNameOnly = false;
    record.m_bLink = prepared.bLink;
    record.m_bReadOnly = prepared.bReadOnly;
    record.m_nTimeError = prepared.nTimeError;
    record.m_nModSeconds = prepared.nModSeconds;
    return true;
}

// The run's writes. The job decides file by file in name order; the writes it decides on are
// done in batches, each batch in the order the file system keeps the files
// (DirEntry::nFileOrder), and every file is reported in name order again once its batch is
// done. In a plain C loop over 100,000 files made out of their names' order, utimensat took
// 388 ms in the listing's order, 332 ms in batches of 16,384 names sorted this way and 275 ms
// sorted as a whole (10,000 files: 33, 29 with batches of 4,096, 27 ms): files near each
// other in that order share the blocks that hold them.
//
// The outcome stays that of writing in name order. A file that would end the run in the
// decisions (a read-only file, a date the time stamp cannot hold) has the batch before it
// written first; the first write of the run is done on its own, so that a folder where no
// time can be written ends the run at its first file. A write that fails otherwise (a file
// of another user, an error of the disk) is not foreseen: the files of its batch after it in
// name order that were already written get their old times back (whole seconds, as an undo
// gives them), and the rest of the batch is written in name order as the run goes on.
class BatchedWrites {
public:
    BatchedWrites(OsLayer& os, const DirHandle& dir, RescureDataArray& records, SetDateSink& sink,
                  RunJournal* pJournal, SetDateResult& result, size_t nBatch)
        : m_os(os),
          m_dir(dir),
          m_records(records),
          m_sink(sink),
          m_pJournal(pJournal),
          m_result(result),
          m_pace(1, nBatch)
    {
    }

    // The record is counted as an error with the reason, which must outlive the batch.
    void Error(size_t nRecord, std::u16string_view strReason)
    {
        if (m_reports.empty()) {
            CountError(nRecord, strReason);
            return;
        }
        m_reports.push_back({nRecord, State::error, 0, strReason});
    }

    // The record is to get the new time (its journal record first). False when the run ended.
    bool Write(size_t nRecord, int64_t nNewTime, uint64_t nFileOrder)
    {
        const RescureData& record = m_records[nRecord];
        if (m_order.capacity() == 0) {
            // Room for a whole batch with the first write: grown by doubling, the two arrays
            // touched about 200 pages of fresh memory more in a run over 10,000 files, each a
            // page fault of about 10 µs on a virtual machine (590 against 400 faults per run);
            // from 256 KB on they come in huge pages (LargeArrayMemory).
            m_reports.reserve(m_pace.Most());
            m_order.reserve(m_pace.Most());
        }
        m_reports.push_back({nRecord, State::pending, nNewTime, {}});
        m_order.push_back(
            {nFileOrder, m_reports.size() - 1, record.m_strName, record.m_nModSeconds, nNewTime});
        if (m_order.size() < m_pace.Limit())
            return true;
        return Flush();
    }

    bool Pending() const { return !m_order.empty(); }

    // Writes what is pending and reports every record decided so far. False when the run
    // ended at one of them.
    bool Flush()
    {
        const auto start = std::chrono::steady_clock::now();
        std::stable_sort(m_order.begin(), m_order.end(),
                         [](const Order& a, const Order& b) { return a.nFileOrder < b.nFileOrder; });
        size_t nFailedRecord = SIZE_MAX;
        for (const Order& order : m_order) {
            Report& report = m_reports[order.nReport];
            report.state = WriteFile(order.name, order.nOldSeconds, order.nNewTime, report.nFailure);
            if (report.state == State::failed) {
                nFailedRecord = report.nRecord;
                break;
            }
        }
        if (nFailedRecord != SIZE_MAX)
            PutBackAfter(nFailedRecord);
        m_pace.Done(m_order.size(), start);
        m_order.clear();
        bool bGoesOn = true;
        for (Report& report : m_reports) {
            if (report.state == State::pending) {  // after a failure: in name order
                const RescureData& record = m_records[report.nRecord];
                report.state = WriteFile(record.m_strName, record.m_nModSeconds, report.nNewTime,
                                         report.nFailure);
            }
            if (!Tell(report)) {
                bGoesOn = false;
                break;
            }
        }
        m_reports.clear();
        m_failures.clear();
        return bGoesOn;
    }

    // The run would end at the record: unless the user lets it go on (then this file and
    // every later one that would end it are counted as errors), true, with the result's stop.
    // Only with nothing pending (Flush first).
    bool Stop(size_t nRecord, std::u16string_view strShort, std::u16string strReason)
    {
        const RescureData& record = m_records[nRecord];
        if (m_bGoOn || m_sink.OnStop(record, strReason)) {
            m_bGoOn = true;
            CountError(nRecord, strShort);
            return false;
        }
        m_result.bStopped = true;
        m_result.strStopReason = std::move(strReason);
        m_result.nStopIndex = nRecord;
        m_result.strStopName = record.m_strName;
        return true;
    }

private:
    enum class State { error, pending, changed, gone, failed };
    struct Report {
        size_t nRecord;
        State state;
        int64_t nNewTime;
        std::u16string_view strReason;  // error: the reason
        size_t nFailure = 0;            // failed: its entry in m_failures
    };
    // A write of the batch with what it needs, so that going through the batch in the
    // order of the disk reads the entries one after the other. Looking each record up there
    // instead missed the processor's cache on it (two loads of the record held 3.9 % of the
    // samples of a set-date run over 10,000 files, perf), and the run took 73.2 ms against
    // 69.4 ms (medians of 21 runs each, taken in turns).
    struct Order {
        uint64_t nFileOrder;
        size_t nReport;
        std::u16string_view name;
        int64_t nOldSeconds;
        int64_t nNewTime;
    };

    // Journals and writes one file's new time; a failure is kept for Tell (nFailure).
    State WriteFile(std::u16string_view name, int64_t nOldSeconds, int64_t nNewTime,
                    size_t& nFailure)
    {
        // A file that already has the time is written all the same and counted, but leaves
        // nothing to take back: a run that finds every file at its time leaves no journal,
        // and the undo offered stays that of the run that changed them.
        const bool bJournalled = m_pJournal && nOldSeconds != nNewTime;
        // A time that cannot be recorded first is not written: undo could not take it back.
        if (bJournalled && !m_pJournal->BeforeSetTime(name, nOldSeconds, nNewTime)) {
            nFailure = m_failures.size();
            m_failures.push_back({true, {}});
            return State::failed;
        }
        const OsError error = m_os.SetModificationTime(m_dir, name, nNewTime);
        if (!error.Failed())
            return State::changed;
        if (bJournalled)
            m_pJournal->Failed();
        if (IsGone(error))
            return State::gone;
        nFailure = m_failures.size();
        m_failures.push_back({false, error});
        return State::failed;
    }

    // The files after nRecord in name order that this batch has written go back to their
    // times before the run, to be written again in name order if the run goes on past it.
    void PutBackAfter(size_t nRecord)
    {
        for (Report& report : m_reports) {
            if (report.nRecord <= nRecord || report.state != State::changed)
                continue;
            const RescureData& record = m_records[report.nRecord];
            if (record.m_nModSeconds == INT64_MIN)
                continue;  // no time to go back to: it keeps the new one
            if (!m_os.SetModificationTime(m_dir, record.m_strName, record.m_nModSeconds).Failed())
                report.state = State::pending;
        }
    }

    // Reports one record; false when the run ends at it.
    bool Tell(const Report& report)
    {
        const RescureData& record = m_records[report.nRecord];
        switch (report.state) {
            case State::changed:
                ++m_result.nChanged;
                m_sink.OnFileDone(record, SetDateOutcome::changed, {});
                return true;
            case State::gone:
                CountError(report.nRecord, kReasonGone);
                return true;
            case State::error:
                CountError(report.nRecord, report.strReason);
                return true;
            case State::failed:
            case State::pending:
                break;
        }
        const Failure& failure = m_failures[report.nFailure];
        if (failure.bJournal)
            return !Stop(report.nRecord, kReasonJournal, JournalWriteFailedText(m_pJournal->Error()));
        return !Stop(report.nRecord, ShortReason(failure.error),
                     StopReason(failure.error, record.FullPath()));
    }

    void CountError(size_t nRecord, std::u16string_view strReason)
    {
        ++m_result.nErrors;
        m_sink.OnFileDone(m_records[nRecord], SetDateOutcome::error, strReason);
    }

    struct Failure {
        bool bJournal = false;  // the journal record could not be written
        OsError error;
    };

    OsLayer& m_os;
    const DirHandle& m_dir;
    RescureDataArray& m_records;
    SetDateSink& m_sink;
    RunJournal* const m_pJournal;
    SetDateResult& m_result;
    // The first write is done on its own, then batches as large as the pace allows.
    BatchPace m_pace;
    // The records decided since the last flush, in name order, and their writes.
    std::pmr::vector<Report> m_reports{&LargeArrayMemory()};
    std::pmr::vector<Order> m_order{&LargeArrayMemory()};
    std::vector<Failure> m_failures;  // of this batch's writes, by Report::nFailure
    // The user let the run go on past a file that would have ended it.
    bool m_bGoOn = false;
};

}  // namespace

std::u16string SetDateStatusText(SetDateStatus status, std::u16string_view strReason)
{
    if (status == SetDateStatus::ok)
        return u"Ok";
    std::u16string text = u"Fehler: ";
    text += strReason;
    if (status == SetDateStatus::stop)
        text += u" – der Lauf endet hier";
    return text;
}

bool DateFromName(std::u16string_view name, int32_t nKorrekturzeit, CDateValue& value,
                  SYSTEMTIME* pParts)
{
    value = CDateValue(0.0, CDateValue::valid);
    const bool bOk = ParseDateFromName(name, value, nKorrekturzeit == 0 ? pParts : nullptr);
    if (bOk)
        value = value.Shifted(nKorrekturzeit);
    return bOk;
}

SetDateResult ProcessSetDateJob(OsLayer& os, std::u16string_view dir, int32_t nKorrekturzeit,
                                JobMode mode, SetDateSink& sink, RunJournal* pJournal,
                                RescureDataArray* pListing)
{
    SetDateResult result;
    RescureDataArray ownRecords;
    RescureDataArray& records = pListing ? *pListing : ownRecords;
    records = RescureDataArray();
    // One open directory for the whole pass: the listing and every write.
    ScopedDirectory directory(os, dir);
    result.scan.error = directory.OpenError();
    result.scan.bOpened = !result.scan.error.Failed();
    // Names only, where the layer can: a file's status is read shortly before the job acts
    // on it (Prepare, BatchAhead), while the system still has the name at hand, and only for
    // a file whose name has a date; where the listing carries the status anyway (Windows) it
    // is used as it came. Plain C loops over 100,000 files measured 1.35 times readdir +
    // utimensat this way, 1.5 with every status read in the listing. The job reads its dates
    // from the names and never shows a file's time.
    if (result.scan.bOpened)
        result.scan.error =
            ScanDirectory(os, directory.Handle(), dir, records, nullptr, /*bNamesOnly=*/true);
    result.nFiles = records.GetSize();
    sink.OnScanned(result.nFiles);

    const bool bPreview = mode == JobMode::preview;
    std::u16string strDate;  // reused for every record

    // The time written is the local time of the preview converted with the offset from UTC
    // in force now, the rule by which the scan converts file times to local time. So the
    // rename dialog later shows exactly the time this job showed, also for a date on the
    // other side of a daylight-saving change. Whether the date can be written at all is
    // still decided by the time-stamp conversion, which uses the zone's rule at that date.
    const int64_t nUtcOffsetNow = os.GetUtcOffsetNow();
    // The run writes in batches of at most a quarter of the folder (4,096 to 16,384 files),
    // fewer where the worker is not that far ahead or the writes are slow (BatchedWrites,
    // BatchPace); the worker prepares the next batch while one is written.
    const size_t nWriteBatch = std::clamp<size_t>(records.GetSize() / 4, 4096, 16384);
    BatchedWrites writes(os, directory.Handle(), records, sink, pJournal, result, nWriteBatch);
    // The worker reads the records the job has not reached; the job changes only those it has.
    // It reads the statuses through a handle of its own (OsLayer::OpenDirectoryAgain).
    const ScopedSecondHandle aheadDirectory(os, directory.Handle());
    BatchAhead<Prepared> preparer(
        records.GetSize(), os.ReadsStatusOnAnyThread(),
        [&](size_t i, Prepared& slot, bool bAhead) {
            Prepare(os, bAhead ? aheadDirectory.Handle() : directory.Handle(), records[i],
                    nKorrekturzeit, slot);
        },
        bPreview ? BatchAhead<Prepared>::kDefaultWindow : nWriteBatch);
    bool bEnded = false;  // the run ended at a file
    for (size_t i = 0; i < records.GetSize(); ++i) {
        RescureData& record = records[i];
        if (!sink.GoOn(i, record))
            break;
        // The batch is written when the worker has not prepared the next file yet: the job
        // writes while the worker reads ahead, and the batches grow as far as it gets ahead.
        if (!bPreview && writes.Pending() && !preparer.Ready(i) && !writes.Flush()) {
            bEnded = true;
            break;
        }
        Prepared& prepared = preparer.Get(i);
        const CDateValue& value = prepared.value;
        // Without a correction the parts the name gave are the date to write; splitting the
        // value again cost more than reading the name.
        SYSTEMTIME& st = prepared.st;
        const bool bDate = prepared.bDate;
        if (bPreview) {
            strDate.clear();
            value.FormatTo(kDisplayDateFormat, strDate);
        }
        auto countError = [&](std::u16string_view strReason) {
            if (bPreview)
                sink.OnPreviewRow(record, strDate, SetDateStatus::error, strReason);
            else
                writes.Error(i, strReason);
        };
        // The file at which the run ends; false when the run goes on.
        auto stop = [&](std::u16string_view strShort, std::u16string strReason) {
            if (bPreview) {
                sink.OnPreviewRow(record, strDate, SetDateStatus::stop, strShort);
                return false;
            }
            bEnded = !writes.Flush() || writes.Stop(i, strShort, std::move(strReason));
            return bEnded;
        };

        if (!bDate) {
            countError(kReasonNoDate);
            continue;
        }
        if (!CurrentStatus(prepared, record)) {
            countError(kReasonGone);
            continue;
        }
        // Writing a link's time would change whatever it points to, which may lie anywhere.
        if (record.m_bLink) {
            countError(kReasonLink);
            continue;
        }
        // Whether the file may be written is left to the write itself where it can answer:
        // it fails for a file of another user or one on a read-only file system. Only its
        // owner could set the times of a read-only file, and the status has marked such a
        // file. Where that status came with the listing (Windows) it may be old, so the rare
        // cases that end the run ask the disk once more, and a file gone meanwhile counts as
        // an error there too: the outcomes keep the order gone, date out of range, refused.

        // A correction can move a date out of the years 100 to 9999; such a date has no
        // calendar parts, so there is nothing to write.
        if (nKorrekturzeit != 0 && !value.ToSystemTime(st)) {
            countError(kReasonOutOfRange);
            continue;
        }
        // Whether the time stamp can hold the date is the zone's rule at that date to answer
        // (mktime). A date of the years 1971 to 2999 lies inside the stamp's range (1970 to
        // 3000 UTC) whatever the zone's offset, so only dates outside them ask: the question
        // costs a conversion per file that the write itself does not need.
        const bool bSurelyInRange = st.wYear > 1970 && st.wYear < 3000;
        const TimeStampResult stamp = bSurelyInRange ? TimeStampResult{1, TimeStampError::none}
                                                     : TimeStampFromSystemTime(os, st);
        if (stamp.error != TimeStampError::none) {
            // Both errors name an argument the time stamp cannot take; a field out of range
            // cannot come from a split value, so one text serves both.
            if (IsGone(os.CheckWritable(directory.Handle(), record.m_strName))) {
                countError(kReasonGone);
                continue;
            }
            const OsError invalid = os.ErrorOf(OsErrorKind::invalidArgument, record.FullPath());
            if (stop(kReasonStampRange, record.FullPath() + u"\n" + invalid.strText))
                break;
            continue;
        }
        // 0 is the conversion's answer for a year before 1900: nothing to write.
        if (stamp.nTime == 0) {
            countError(kReasonBefore1900);
            continue;
        }

        // A read-only file is refused even where its owner could change its times; the check
        // on disk decides, as the file may have changed since the listing.
        if (record.m_bReadOnly) {
            const OsError access = os.CheckWritable(directory.Handle(), record.m_strName);
            if (IsGone(access)) {
                countError(kReasonGone);
                continue;
            }
            if (access.Failed()) {
                if (stop(ShortReason(access), StopReason(access, record.FullPath())))
                    break;
                continue;
            }
        }
        if (bPreview) {
            sink.OnPreviewRow(record, strDate, SetDateStatus::ok, {});
            continue;
        }
        if (!writes.Write(i, UtcSecondsFromLocal(st, nUtcOffsetNow), prepared.nFileOrder)) {
            bEnded = true;
            break;
        }
    }
    // What is decided is written, also when the user ended the pass between two files.
    if (!bPreview && !bEnded)
        writes.Flush();
    return result;
}
