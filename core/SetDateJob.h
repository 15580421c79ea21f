// The set-date job: a date read out of every file name, shifted by a correction, written
// into the file as its modification time. One function serves the preview and the run, so
// the two can never disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/DateValue.h"
#include "core/JobMode.h"
#include "core/Scan.h"

class OsLayer;
class RunJournal;

// What the run did with one file.
enum class SetDateOutcome {
    changed,  // the new modification time was written
    error,    // the file was left untouched and counted as an error; the run goes on
};

// What the run does, or in a preview would do, with one file.
enum class SetDateStatus {
    ok,     // its new time is written
    error,  // it is left untouched and counted under Fehler; the run goes on
    stop,   // the run ends at it (unless the user lets it go on)
};

// Short reasons of the preview's status column and the command line's error lines.
inline constexpr std::u16string_view kReasonNoDate = u"kein Datum im Dateinamen";
inline constexpr std::u16string_view kReasonLink =
    u"symbolische Verknüpfung, deren Ziel nicht geändert wird";
inline constexpr std::u16string_view kReasonOutOfRange = u"Datum außerhalb der Jahre 100 bis 9999";
inline constexpr std::u16string_view kReasonBefore1900 = u"Datum vor 1900";
inline constexpr std::u16string_view kReasonGone = u"Datei nicht mehr vorhanden";
inline constexpr std::u16string_view kReasonStampRange =
    u"Datum vor 1970 oder nach 3000, das kann kein Zeitstempel halten";
inline constexpr std::u16string_view kReasonJournal = u"Protokoll des Laufs nicht schreibbar";

// The status column's text: "Ok", "Fehler: <reason>", or for the file at which the run would
// end, "Fehler: <reason> – der Lauf endet hier".
std::u16string SetDateStatusText(SetDateStatus status, std::u16string_view strReason);

// Receives the job's progress. Every call is made on the caller's thread, in scan order.
class SetDateSink {
public:
    virtual ~SetDateSink() = default;

    // Asked before each record, with its index in scan order: false ends the pass there,
    // between two files. The result counts what was done.
    virtual bool GoOn(size_t nRecord, const RescureData& record)
    {
        (void)nRecord, (void)record;
        return true;
    }

    // After the scan: the number of file records (also 0 for a directory that cannot be
    // listed).
    virtual void OnScanned(size_t nFiles) { (void)nFiles; }
    // Preview only, once per record: the date column (the date as the parse left it,
    // shifted by the correction only when the parse succeeded, in kDisplayDateFormat) and
    // what the run will do with the file, with a short reason unless it is ok.
    virtual void OnPreviewRow(const RescureData& record, std::u16string_view strDate,
                              SetDateStatus status, std::u16string_view strReason)
    {
        (void)record, (void)strDate, (void)status, (void)strReason;
    }
    // Run only, once per record handled: changed, or counted as an error with its short
    // reason. Not called for the record that ends the run.
    virtual void OnFileDone(const RescureData& record, SetDateOutcome outcome,
                            std::u16string_view strReason)
    {
        (void)record, (void)outcome, (void)strReason;
    }
    // Run only: the run would end at this file; strReason is the message for it, naming the
    // file. True lets the run go on: this file and every later one that would end it are
    // counted as errors without asking again. False (the default) ends the run here.
    virtual bool OnStop(const RescureData& record, const std::u16string& strReason)
    {
        (void)record, (void)strReason;
        return false;
    }
};

struct SetDateResult {
    ScanOutcome scan;     // whether the directory could be opened and listed to its end
    size_t nFiles = 0;    // records of the scan
    size_t nChanged = 0;  // run: files given their new time
    size_t nErrors = 0;   // run: files left untouched (no date, gone, before 1900, ...)
    // The run ended early at one file. The files before it keep their new times, it and the
    // files after it are untouched, and no result message follows.
    bool bStopped = false;
    std::u16string strStopReason;  // the message for the stop box, with the file's full path
    size_t nStopIndex = 0;         // the record (scan order) that ended the run
    std::u16string strStopName;    // and its name
};

// The preview's view of one name: parses it into a value that starts at day number 0,
// valid, and shifts it when the parse succeeded. Returns whether the name gave a date.
// Without a correction, pParts (when given) gets the date's parts as value.ToSystemTime
// would give them; with one it is left alone.
bool DateFromName(std::u16string_view name, int32_t nKorrekturzeit, CDateValue& value,
                  SYSTEMTIME* pParts = nullptr);

// Opens dir (the directory text as entered) for the one pass, scans it (how the listing went
// is in the result's scan; a listing that fails part way leaves the records listed before
// the failure, and the pass works on those) and handles every record in scan order.
//
// Preview and run take the same steps for each record; only the run writes. The preview
// reports OnScanned, then one OnPreviewRow per record with what the run will do; the run
// reports OnScanned, then for each record writes the shifted date as the file's
// modification time (local time converted with the offset from UTC in force now, whole
// seconds; the access time stays as it is).
// Each file with a date in its name has its status read shortly before the job acts on it
// (at most a few hundred files ahead, on a second thread where the OS layer allows it), where
// the listing did not carry it already (OsLayer::ListNames, ReadStatus); a file without one is
// never looked at.
// A name without a date, a symbolic link (its target is never written), a file that is gone
// (or whose path the system cannot follow, or that has become a folder since the listing), a
// new time before the year 1900 or outside the
// years 100 to 9999 is counted as an error and left untouched. A new time that the time
// stamp cannot hold (before 1970 UTC or after 3000: the path and the system's text for an
// invalid argument), a file the user may not write ("Zugriff auf <path> wurde verweigert."),
// a busy file ("Freigabeverletzung beim Zugriff auf <path>.") and any other failure of the
// write (the path and the system's text) end the run at that file with bStopped and the
// reason, unless the sink's OnStop lets it go on. The preview knows a refused write only
// where the file's status marks it read-only; a write that fails otherwise shows in the run.
//
// The run writes the times in batches, each in the order the file system keeps its files,
// and reports every file in scan order once its batch is written; the outcome is that of
// writing in scan order. A file that ends the run has the files before it written first. A
// write refused where the status foretold nothing (a file of another user, a failing disk):
// the files after it in scan order that its batch has already written get their old times
// back (whole seconds), and are written again if the sink's OnStop lets the run go on. The
// first write of a run is done on its own.
//
// With a journal, the run records each file's old time (as its status gave it) and new time
// in it before the write (and its failure after); when a record cannot be written the run
// ends at that file with the journal's error, the file untouched.
//
// pListing, when given, receives the records of the listing and keeps them once the job has
// ended; what it held before is dropped. Without it the job frees them itself.
//
// The caller checks for an empty directory text and asks for confirmation first.
SetDateResult ProcessSetDateJob(OsLayer& os, std::u16string_view dir, int32_t nKorrekturzeit,
                                JobMode mode, SetDateSink& sink, RunJournal* pJournal = nullptr,
                                RescureDataArray* pListing = nullptr);
