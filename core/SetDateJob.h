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

// What the run did with one file.
enum class SetDateOutcome {
    changed,  // the new modification time was written
    error,    // the file was left untouched and counted as an error; the run goes on
};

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
    // whether the name gave a date.
    virtual void OnPreviewRow(const RescureData& record, std::u16string_view strDate, bool bOk)
    {
        (void)record, (void)strDate, (void)bOk;
    }
    // Run only, once per record handled: changed or counted as an error. Not called for the
    // record that ends the run.
    virtual void OnFileDone(const RescureData& record, SetDateOutcome outcome)
    {
        (void)record, (void)outcome;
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
    std::u16string strStopReason;  // the message for the stop box, the path shown readably
    size_t nStopIndex = 0;         // the record (scan order) that ended the run
    std::u16string strStopName;    // and its name
};

// The preview's view of one name: parses it into a value that starts at day number 0,
// valid, and shifts it when the parse succeeded. Returns whether the name gave a date.
bool DateFromName(std::u16string_view name, int32_t nKorrekturzeit, CDateValue& value);

// Opens dir (the directory text as entered) for the one pass, scans it (how the listing went
// is in the result's scan; a listing that fails part way leaves the records listed before
// the failure, and the pass works on those) and handles every record in scan order.
//
// preview: reports OnScanned, then one OnPreviewRow per record; nothing on disk changes.
// run: reports OnScanned, then for each record writes the shifted date as the file's
// modification time (local time converted with the offset from UTC in force now, whole
// seconds; the access time stays as it is). A name without a date, a file that is gone (or
// whose path the system cannot follow), a new time before the year 1900 or outside the
// years 100 to 9999 is counted as an error and left untouched. A new time that the time
// stamp cannot hold (before 1970 UTC or after 3000: the system's text for an invalid
// argument), a file the user may not write ("Zugriff auf <path> wurde verweigert."), a busy
// file ("Freigabeverletzung beim Zugriff auf <path>.") and any other failure of the write
// (the path and the system's text) end the run at that file with bStopped and the reason.
//
// The caller checks for an empty directory text and asks for confirmation first.
SetDateResult ProcessSetDateJob(OsLayer& os, std::u16string_view dir, int32_t nKorrekturzeit,
                                JobMode mode, SetDateSink& sink);
