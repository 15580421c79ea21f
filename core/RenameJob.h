// The rename job: every file of one directory gets the name the naming rule gives it, or, in
// a preview, is shown with that name. Used by the rename dialog and the command line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/JobMode.h"
#include "core/NameRule.h"
#include "core/Scan.h"

class OsLayer;
class RunJournal;

// Texts of the new-name column for a file that will not be renamed.
inline constexpr std::u16string_view kNotRenamedInvalidDate =
    u"(wird nicht umbenannt: Ungültiges Datum)";
inline constexpr std::u16string_view kNotRenamedInvalidName =
    u"(wird nicht umbenannt: Ungültiger Dateiname)";
inline constexpr std::u16string_view kNotRenamedNameTooLong =
    u"(wird nicht umbenannt: Dateiname zu lang)";

// Messages of a run for a file that is not renamed for the job's own reasons (a failed
// rename reports the system's text instead).
inline constexpr std::u16string_view kMessageInvalidDate =
    u"Das Änderungsdatum der Datei ist ungültig; die Datei wird nicht umbenannt.";
inline constexpr std::u16string_view kMessageInvalidName = u"Ungültiger Dateiname";

// What the job reports, record by record in scan order. Every callback is called
// synchronously from ProcessRenameJob, so a dialog may show a message box inside one and the
// job waits for it.
class RenameJobSink {
public:
    virtual ~RenameJobSink() = default;

    // Asked before each record, with its index in scan order: false ends the pass there,
    // between two files (a preview no longer wanted, a run the user stopped). The result
    // counts what was done.
    virtual bool GoOn(size_t nRecord, const RescureData& record)
    {
        (void)nRecord, (void)record;
        return true;
    }

    // Once, after the scan, before any record: the number of records.
    virtual void OnScanned(size_t nFiles) { (void)nFiles; }
    // Preview only, once per record. strDate: the modification time as found (no correction)
    // in the display form. strNewName: the name the file will get, counter included, without
    // directory; or one of the kNotRenamed... texts.
    virtual void OnPreviewRow(const RescureData& record, const std::u16string& strDate,
                              const std::u16string& strNewName)
    {
        (void)record, (void)strDate, (void)strNewName;
    }
    // Run only: the file now carries strNewName (without directory).
    virtual void OnFileRenamed(const RescureData& record, const std::u16string& strNewName)
    {
        (void)record, (void)strNewName;
    }
    // Run only: the file already carries the name the rule gives it and keeps it.
    virtual void OnFileKept(const RescureData& record) { (void)record; }
    // Run only: the file keeps its name. strMessage is the system's text for the error (empty
    // when the system has none; for a time the listing could not read, that failure's text)
    // or one of the kMessage... texts.
    virtual void OnFileFailed(const RescureData& record, const std::u16string& strMessage)
    {
        (void)record, (void)strMessage;
    }
};

struct RenameJobResult {
    ScanOutcome scan;     // whether the directory could be opened and listed to its end
    size_t nFiles = 0;    // records of the scan
    size_t nRenamed = 0;  // run: files renamed; preview: files that would be renamed
    // Files that already carry the name the rule gives them: they keep it, which is no
    // failure (a second run over a folder renames nothing and fails nothing).
    size_t nUnchanged = 0;
    size_t nFailed = 0;  // run: files not renamed; preview: files shown as not renamed
};

// Opens dir (the text as entered) for the one pass, scans it (the records' prefix is dir + the
// platform's separator; how the listing went is in the result's scan) and works through the
// records in scan order. Each record's target is BuildNewName in the record's directory, or
// its first free counter variant (the counter right before the file's old extension); the
// file's own current name counts as free for it, so a file already named by the rule keeps
// its name (nUnchanged). A record whose date is invalid or whose
// corrected date lies outside the years 100 to 9999 (with or without a pattern), and a
// name that no file can carry (IsValidFileName of the platform's syntax: empty, ".", "..", a
// separator or NUL in it, and on Windows its reserved characters and names) are never renamed;
// a taken name whose stem or extension is too long for a counter fails with the system's
// text for a name that is too long.
//
// A name is free when it is not in the directory as the listing and the earlier records of
// this pass have left it, on a folder that folds case (detected once per pass) in no spelling
// (UpperCaseUnit); no name is looked up on disk. The preview is a dry run of exactly these
// steps, so each row names the file the run will produce while nothing else changes the
// directory. The run renames without ever replacing: when another program has taken a name in the meantime, the
// next counter is tried; any other failure leaves that file as it is and the run goes on.
//
// A listing that fails part way leaves the records listed before the failure, and the pass
// works on those. An empty dir scans nothing. Nothing is asked or confirmed here; that is the
// caller's.
//
// With a journal, the run records each rename in it before the rename (and its failure after);
// a file whose record cannot be written is not renamed and fails with the journal's error.
//
// pListing, when given, receives the records of the listing and keeps them once the job has
// ended; what it held before is dropped. Without it the job frees them itself.
RenameJobResult ProcessRenameJob(OsLayer& os, std::u16string_view dir, const NameOptions& options,
                                 JobMode mode, RenameJobSink& sink, RunJournal* pJournal = nullptr,
                                 RescureDataArray* pListing = nullptr);

// The result message of a run: how many files were renamed, then, where there are any, how
// many already had their name and how many were not renamed (also those whose failure
// boxes the user chose not to see).
std::u16string RenameResultText(const RenameJobResult& result);
