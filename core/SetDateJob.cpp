// The set-date job: preview and run in one pass over the scan.
#include "core/SetDateJob.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "codec/Utf16.h"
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

// The scan as ScanDirectory makes it (in name order), but from ListNames: a file's status is
// read shortly before the job acts on it (Preparer), while the system still has the name at
// hand, and only for a file whose name has a date; where the listing carries the status
// anyway (Windows) it is used as it came. Plain C loops over 100,000 files measured 1.35 times
// readdir + utimensat this way, 1.5 with every status read in the listing. Each record's
// modification time stays invalid: this job reads its dates from the names and never shows a
// file's time.
OsError ListFiles(OsLayer& os, DirHandle& dir, std::u16string_view dirText,
                  RescureDataArray& records)
{
    std::u16string prefixText(dirText);
    prefixText.push_back(os.Traits().paths.cSeparator);
    const SharedText prefix(std::move(prefixText));
    const OsError error = os.ListNames(dir, [&](DirEntry& entry) {
        if (entry.bDirectory)
            return;
        RescureData record;
        record.m_strPath = prefix;
        record.m_strName = std::move(entry.strName);
        record.m_dtModified.SetStatus(CDateValue::invalid);
        record.m_bLink = entry.bLink;
        record.m_bNameOnly = entry.bNameOnly;
        if (!entry.bNameOnly) {
            record.m_bReadOnly = entry.bReadOnly;
            record.m_nTimeError = entry.nTimeError;
            record.m_nModSeconds = entry.bTimeValid ? entry.nModSeconds : INT64_MIN;
        }
        records.Add(std::move(record));
    });
    records.SortByName();
    return error;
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
};

// Prepares the records in batches, on a thread of its own where the layer allows it: there
// the date of each name is read and its file's status fetched a little ahead of the job,
// which meanwhile writes the times of the batches before. Over 10,000 files a set-date run
// took 1.95 times readdir + utimensat with the status read in line, and the status read alone
// 0.6 of it; ahead, the two calls overlap, as a plain C loop with a second thread showed
// (stat + utimensat 56 ms, with the stat ahead 37 ms, utimensat alone 37 ms). Where the job
// is faster than the preparing (the preview, which writes nothing), it prepares batches too
// instead of waiting: a worker alone made the preview of 100,000 files slower than doing it
// all in line (1.79 against 1.40 times readdir + stat). A status is read at most kCapacity
// files before the job acts on the file, so it is as fresh as the time the job takes for
// those (about a millisecond in a run).
class Preparer {
public:
    Preparer(OsLayer& os, const DirHandle& dir, RescureDataArray& records, int32_t nKorrekturzeit)
        : m_os(os), m_dir(dir), m_records(records), m_nKorrekturzeit(nKorrekturzeit)
    {
        // A few files are prepared faster than a thread is started; without a thread to be
        // had the job prepares each record itself.
        m_slots.resize(1);
        if (records.GetSize() < kMinForThread || !os.ReadsStatusOnAnyThread())
            return;
        m_slots.resize(kCapacity);
        m_readyBatch.assign(kBatches, 0);
        try {
            m_thread = std::thread(&Preparer::Work, this);
        } catch (const std::system_error&) {
            m_slots.resize(1);
        }
    }
    ~Preparer()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_bQuit = true;
        }
        m_released.notify_one();
        m_thread.join();
    }
    Preparer(const Preparer&) = delete;
    Preparer& operator=(const Preparer&) = delete;

    // Record i, asked for in order; its slot stays the job's until it asks for the next batch.
    Prepared& Get(size_t i)
    {
        if (!m_thread.joinable()) {
            m_slots[0] = Prepared{};
            Prepare(i, m_slots[0]);
            return m_slots[0];
        }
        if (i % kBatch == 0)
            Enter(i / kBatch);
        return m_slots[i % kCapacity];
    }

private:
    static constexpr size_t kBatch = 64;
    static constexpr size_t kBatches = 4;
    static constexpr size_t kCapacity = kBatches * kBatch;
    static constexpr size_t kMinForThread = 32;

    void Prepare(size_t i, Prepared& slot)
    {
        const RescureData& record = m_records[i];
        slot.bDate = DateFromName(record.m_strName, m_nKorrekturzeit, slot.value, &slot.st);
        // Only a file whose name has a date is looked at: the others are errors whatever
        // their status.
        slot.bStatusRead = slot.bDate && record.m_bNameOnly;
        if (!slot.bStatusRead)
            return;
        DirEntry status;
        const OsError error = m_os.ReadStatus(m_dir, record.m_strName, status);
        slot.bGone = IsGone(error) || (!error.Failed() && status.bDirectory);
        slot.bLink = status.bLink;
        slot.bReadOnly = status.bReadOnly;
        slot.nTimeError = status.nTimeError;
        slot.nModSeconds = status.bTimeValid ? status.nModSeconds : INT64_MIN;
    }

    // Prepares batch b into its slots and marks it ready; called without the lock, for a
    // batch the caller has claimed.
    void PrepareBatch(size_t b)
    {
        const size_t nEnd = std::min(m_records.GetSize(), (b + 1) * kBatch);
        for (size_t i = b * kBatch; i < nEnd; ++i) {
            Prepared& slot = m_slots[i % kCapacity];
            slot = Prepared{};
            Prepare(i, slot);
        }
        {
            const std::lock_guard lock(m_mutex);
            m_readyBatch[b % kBatches] = b + 1;
        }
        m_ready.notify_one();
    }

    // True when a batch is left to claim within the window the job allows.
    bool CanClaim() const
    {
        return m_nNextClaim * kBatch < m_records.GetSize() && m_nNextClaim < m_nReleased + kBatches;
    }

    // The job enters batch b: the batches before it are done with, so their slots may be
    // filled again. Batch b is waited for; until it is ready the job prepares the next
    // unclaimed batch itself, or batch b when the worker has not claimed it yet.
    void Enter(size_t b)
    {
        std::unique_lock lock(m_mutex);
        m_nReleased = b;
        m_released.notify_one();
        while (m_readyBatch[b % kBatches] != b + 1) {
            if (!CanClaim()) {
                m_ready.wait(lock);
                continue;
            }
            const size_t nClaimed = m_nNextClaim++;
            lock.unlock();
            PrepareBatch(nClaimed);
            lock.lock();
        }
    }

    void Work()
    {
        for (;;) {
            size_t nClaimed = 0;
            {
                std::unique_lock lock(m_mutex);
                m_released.wait(lock, [&] {
                    return m_bQuit || m_nNextClaim * kBatch >= m_records.GetSize() || CanClaim();
                });
                if (m_bQuit || !CanClaim())
                    return;
                nClaimed = m_nNextClaim++;
            }
            PrepareBatch(nClaimed);
        }
    }

    OsLayer& m_os;
    const DirHandle& m_dir;
    // The worker reads records the job has not reached; the job changes only those it has.
    RescureDataArray& m_records;
    const int32_t m_nKorrekturzeit;
    std::vector<Prepared> m_slots;  // batch b in the slots from (b % kBatches) * kBatch on
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ready;     // a batch is ready
    std::condition_variable m_released;  // the job is done with more, or ends
    // Guarded by m_mutex:
    std::vector<size_t> m_readyBatch;  // per batch slot: 1 + the batch prepared in it
    size_t m_nNextClaim = 0;           // the first batch neither thread has taken on
    size_t m_nReleased = 0;            // batches the job is done with
    bool m_bQuit = false;
};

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
                                JobMode mode, SetDateSink& sink, RunJournal* pJournal)
{
    SetDateResult result;
    RescureDataArray records;
    // One open directory for the whole pass: the listing and every write.
    ScopedDirectory directory(os, dir);
    result.scan.error = directory.OpenError();
    result.scan.bOpened = !result.scan.error.Failed();
    if (result.scan.bOpened)
        result.scan.error = ListFiles(os, directory.Handle(), dir, records);
    result.nFiles = records.GetSize();
    sink.OnScanned(result.nFiles);

    const bool bPreview = mode == JobMode::preview;
    std::u16string strDate;  // reused for every record
    // The user let the run go on past a file that would have ended it: later ones count as
    // errors without asking again.
    bool bGoOn = false;

    // The time written is the local time of the preview converted with the offset from UTC
    // in force now, the rule by which the scan converts file times to local time. So the
    // rename dialog later shows exactly the time this job showed, also for a date on the
    // other side of a daylight-saving change. Whether the date can be written at all is
    // still decided by the time-stamp conversion, which uses the zone's rule at that date.
    const int64_t nUtcOffsetNow = os.GetUtcOffsetNow();
    Preparer preparer(os, directory.Handle(), records, nKorrekturzeit);
    for (size_t i = 0; i < records.GetSize(); ++i) {
        RescureData& record = records[i];
        if (!sink.GoOn(i, record))
            break;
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
        auto ok = [&]() {
            if (bPreview) {
                sink.OnPreviewRow(record, strDate, SetDateStatus::ok, {});
                return;
            }
            ++result.nChanged;
            sink.OnFileDone(record, SetDateOutcome::changed, {});
        };
        auto countError = [&](std::u16string_view strReason) {
            if (bPreview) {
                sink.OnPreviewRow(record, strDate, SetDateStatus::error, strReason);
                return;
            }
            ++result.nErrors;
            sink.OnFileDone(record, SetDateOutcome::error, strReason);
        };
        // The file at which the run ends; false when the run goes on.
        auto stop = [&](std::u16string_view strShort, std::u16string strReason) {
            if (bPreview) {
                sink.OnPreviewRow(record, strDate, SetDateStatus::stop, strShort);
                return false;
            }
            if (bGoOn || sink.OnStop(record, strReason)) {
                bGoOn = true;
                ++result.nErrors;
                sink.OnFileDone(record, SetDateOutcome::error, strShort);
                return false;
            }
            result.bStopped = true;
            result.strStopReason = std::move(strReason);
            result.nStopIndex = i;
            result.strStopName = record.m_strName;
            return true;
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
            ok();
            continue;
        }
        const int64_t nNewTime = UtcSecondsFromLocal(st, nUtcOffsetNow);
        // A file that already has the time is written all the same and counted, but leaves
        // nothing to take back: a run that finds every file at its time leaves no journal, and
        // the undo offered stays that of the run that changed them.
        const bool bJournalled = pJournal && record.m_nModSeconds != nNewTime;
        // A time that cannot be recorded first is not written: undo could not take it back.
        if (bJournalled && !pJournal->BeforeSetTime(record.m_strName, record.m_nModSeconds, nNewTime)) {
            if (stop(kReasonJournal, JournalWriteFailedText(pJournal->Error())))
                break;
            continue;
        }
        const OsError error = os.SetModificationTime(directory.Handle(), record.m_strName, nNewTime);
        if (error.Failed() && bJournalled)
            pJournal->Failed();
        if (error.Failed()) {
            if (IsGone(error)) {
                countError(kReasonGone);
                continue;
            }
            if (stop(ShortReason(error), StopReason(error, record.FullPath())))
                break;
            continue;
        }
        ok();
    }
    return result;
}
