// wandeltag-cli: the rename job, the set-date job and the correction calculator from a shell,
// on the same core functions as the dialogs. This file only turns arguments into a call and
// the job's reports into lines.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Console.h"
#include "cli/Escape.h"
#include "cli/Options.h"
#include "codec/Utf16.h"
#include "core/Journal.h"
#include "core/RenameJob.h"
#include "core/SetDateJob.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "core/Undo.h"
#include "platform/OsLayer.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFileFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 3;

void WriteLine(FILE* pStream, std::u16string_view text)
{
    std::string line = EncodeUtf8(text);
    line += '\n';
    Write(pStream, line);
}

int UsageError(std::string_view strMessage)
{
    std::string text = "wandeltag-cli: ";
    text += strMessage;
    text += "\nHilfe: wandeltag-cli --help\n";
    Write(stderr, text);
    return kExitUsage;
}

// The dialogs show an empty list for a directory that cannot be opened; a script needs to
// know: a usage error naming the directory.
std::string OpenErrorText(std::u16string_view dir, const OsError& error, bool bNamesAreBytes)
{
    std::string shown = "„";
    AppendEscaped(shown, dir, bNamesAreBytes);
    shown += "“";
    switch (error.kind) {
        case OsErrorKind::gone:
            return "Das Verzeichnis " + shown + " gibt es nicht.";
        case OsErrorKind::notDirectory:
            return shown + " ist kein Verzeichnis.";
        case OsErrorKind::accessDenied:
            return "Das Verzeichnis " + shown + " darf nicht gelesen werden.";
        default:
            return "Das Verzeichnis " + shown +
                   " kann nicht gelesen werden: " + EncodeUtf8(error.strText);
    }
}

// The line of texts shared by both sinks; reused so a row costs no allocation of its own.
class LineWriter {
public:
    explicit LineWriter(bool bNamesAreBytes) : m_bNamesAreBytes(bNamesAreBytes) {}

    void Column(std::u16string_view text)
    {
        if (m_bColumns)
            m_line += '\t';
        AppendEscaped(m_line, text, m_bNamesAreBytes);
        m_bColumns = true;
    }
    void Raw(std::string_view text) { m_line += text; }
    void Emit(FILE* pStream)
    {
        m_line += '\n';
        Write(pStream, m_line);
        m_line.clear();
        m_bColumns = false;
    }

private:
    std::string m_line;
    bool m_bColumns = false;
    bool m_bNamesAreBytes;
};

void WriteFileCount(size_t nFiles)
{
    WriteLine(stderr,
              FormatText(LoadStringText(IDS_DATEIEN_GEFUNDEN), {static_cast<int64_t>(nFiles)}));
    fflush(stderr);
}

// After a job: a directory that could not be opened is a usage error; one that could not be
// listed to its end is said on stderr and makes the exit status 1. nullopt: it went well.
std::optional<int> ScanStatus(std::u16string_view dir, const ScanOutcome& scan, bool bNamesAreBytes)
{
    if (!scan.bOpened)
        return UsageError(OpenErrorText(dir, scan.error, bNamesAreBytes));
    if (!scan.error.Failed())
        return std::nullopt;
    std::string text = "wandeltag-cli: ";
    text += EncodeUtf8(IncompleteListingMessage(dir, scan.error));
    text += '\n';
    Write(stderr, text);
    return kExitFileFailed;
}

class RenameOutput : public RenameJobSink {
public:
    explicit RenameOutput(bool bNamesAreBytes) : m_line(bNamesAreBytes) {}
    void OnPreviewRow(const RescureData& record, const std::u16string& strDate,
                      const std::u16string& strNewName) override
    {
        m_line.Column(strDate);
        m_line.Column(record.m_strName);
        m_line.Column(strNewName);
        m_line.Emit(stdout);
    }
    void OnFileFailed(const RescureData& record, const std::u16string& strMessage) override
    {
        m_line.Column(record.m_strName);
        m_line.Raw(": ");
        m_line.Raw(EncodeUtf8(strMessage));
        m_line.Emit(stderr);
    }

private:
    LineWriter m_line;
};

class SetDateOutput : public SetDateSink {
public:
    explicit SetDateOutput(bool bNamesAreBytes) : m_line(bNamesAreBytes) {}
    void OnPreviewRow(const RescureData& record, std::u16string_view strDate, SetDateStatus status,
                      std::u16string_view strReason) override
    {
        m_line.Column(record.m_strName);
        m_line.Column(strDate);
        m_line.Column(SetDateStatusText(status, strReason));
        m_line.Emit(stdout);
    }
    // The dialog only counts such a file under Fehler; a script learns which file it was and
    // why.
    void OnFileDone(const RescureData& record, SetDateOutcome outcome,
                    std::u16string_view strReason) override
    {
        if (outcome != SetDateOutcome::error)
            return;
        m_line.Column(record.m_strName);
        m_line.Raw(": ");
        m_line.Raw(EncodeUtf8(SetDateStatusText(SetDateStatus::error, strReason)));
        m_line.Emit(stderr);
    }

private:
    LineWriter m_line;
};

// Says what the scan found: a folder that could not be opened ends the command as a usage
// error, a preview gets its count line, a listing that failed part way is said. Returns the
// exit status when the command ends here (no folder, or a preview); nListingStatus receives
// the status the listing alone gives.
std::optional<int> ReportScan(const CliOptions& options, const ScanOutcome& scan, size_t nFiles,
                              bool bNamesAreBytes, int& nListingStatus)
{
    if (!scan.bOpened)
        return ScanStatus(options.strDir, scan, bNamesAreBytes);
    if (options.bDryRun)
        WriteFileCount(nFiles);
    nListingStatus = ScanStatus(options.strDir, scan, bNamesAreBytes).value_or(kExitDone);
    if (options.bDryRun)
        return nListingStatus;
    return std::nullopt;
}

// The journal of a run, so that it can be undone; none for a dry run. Without a place for it
// (no settings folder) the run goes on and says that it cannot be undone.
std::unique_ptr<RunJournal> MakeJournal(OsLayer& os, const CliOptions& options, JournalJob job)
{
    if (options.bDryRun)
        return nullptr;
    std::unique_ptr<RunJournal> journal = StartRunJournal(os, job, options.strDir);
    if (!journal)
        Write(stderr,
              "wandeltag-cli: Kein Ort für das Journal (HOME, XDG_CONFIG_HOME oder "
              "APPDATA); dieser Lauf kann nicht rückgängig gemacht werden.\n");
    return journal;
}

// The listing of the one job this process runs, left for the system to take back with the rest
// of the process's memory when it ends. Freed by the job, a name at a time and in name order
// (the names lie in the order of the listing), the records of 100,000 files took about a
// tenth of a rename preview's time.
RescureDataArray& ListingKeptToTheEnd()
{
    static RescureDataArray* const pListing = new RescureDataArray;
    return *pListing;
}

int RunRename(OsLayer& os, const CliOptions& options)
{
    const bool bPreview = options.bDryRun;
    const bool bNamesAreBytes = os.Traits().bNamesAreBytes;
    RenameOutput output(bNamesAreBytes);
    const std::unique_ptr<RunJournal> journal = MakeJournal(os, options, JournalJob::rename);
    const RenameJobResult result =
        ProcessRenameJob(os, options.strDir, options.nameOptions,
                         bPreview ? JobMode::preview : JobMode::run, output, journal.get(),
                         &ListingKeptToTheEnd());
    if (journal)
        journal->Finish();
    int nListingStatus = kExitDone;
    if (const std::optional<int> nExit =
            ReportScan(options, result.scan, result.nFiles, bNamesAreBytes, nListingStatus))
        return *nExit;
    WriteLine(stdout, RenameResultText(result));
    return result.nFailed > 0 ? kExitFileFailed : nListingStatus;
}

int RunSetDate(OsLayer& os, const CliOptions& options)
{
    const bool bPreview = options.bDryRun;
    const bool bNamesAreBytes = os.Traits().bNamesAreBytes;
    SetDateOutput output(bNamesAreBytes);
    const std::unique_ptr<RunJournal> journal = MakeJournal(os, options, JournalJob::setDate);
    const SetDateResult result =
        ProcessSetDateJob(os, options.strDir, options.nameOptions.nKorrekturzeit,
                          bPreview ? JobMode::preview : JobMode::run, output, journal.get(),
                          &ListingKeptToTheEnd());
    if (journal)
        journal->Finish();
    int nListingStatus = kExitDone;
    if (const std::optional<int> nExit =
            ReportScan(options, result.scan, result.nFiles, bNamesAreBytes, nListingStatus))
        return *nExit;
    if (result.bStopped) {
        // Which file ended the run, then the reason as the dialog's box gives it, escaped like
        // every name: it holds the file's path, and its line breaks stay inside the line.
        LineWriter line(bNamesAreBytes);
        line.Column(result.strStopName);
        line.Raw(": ");
        std::string reason;
        AppendEscaped(reason, result.strStopReason, bNamesAreBytes);
        line.Raw(reason);
        line.Emit(stderr);
        return kExitStopped;
    }
    // The text ends in a newline of its own.
    Write(stdout, EncodeUtf8(FormatText(LoadStringText(IDS_FERTIG_DATUM),
                                        {static_cast<int64_t>(result.nChanged),
                                         static_cast<int64_t>(result.nErrors)})));
    return result.nErrors > 0 ? kExitFileFailed : nListingStatus;
}

std::u16string JobText(const JournalRun& run)
{
    std::u16string text = run.job == JournalJob::rename ? u"rename" : u"set-date";
    if (run.nUndoneRun != 0)
        text = u"undo " + DecimalText(run.nUndoneRun) + u" (" + text + u")";
    if (!run.bEnded)
        text += u", abgebrochen";
    return text;
}

class UndoOutput : public UndoSink {
public:
    explicit UndoOutput(bool bNamesAreBytes) : m_line(bNamesAreBytes) {}
    void OnRestored(std::u16string_view strFrom, std::u16string_view strTo) override
    {
        m_line.Column(strFrom);
        if (!strTo.empty())
            m_line.Column(strTo);
        m_line.Emit(stdout);
    }
    void OnSecondNameRemoved(std::u16string_view strName) override
    {
        m_line.Column(strName);
        m_line.Raw(": zweiter Name einer abgebrochenen Umbenennung entfernt");
        m_line.Emit(stdout);
    }
    void OnLeftAlone(std::u16string_view strName, std::u16string_view strReason) override
    {
        m_line.Column(strName);
        m_line.Raw(": ");
        m_line.Raw(EncodeUtf8(strReason));
        m_line.Emit(stderr);
    }

private:
    LineWriter m_line;
};

int RunUndo(OsLayer& os, const CliOptions& options)
{
    const bool bNamesAreBytes = os.Traits().bNamesAreBytes;
    const std::u16string folder = JournalFolder(os);
    if (folder.empty())
        return UsageError("Kein Ort für das Journal (HOME, XDG_CONFIG_HOME oder APPDATA).");
    if (options.bList) {
        const std::vector<JournalRun> runs = ListJournalRuns(os, folder);
        // Oldest first, so the run undo takes without a number is the last line.
        LineWriter line(bNamesAreBytes);
        for (const JournalRun& run : runs) {
            line.Column(DecimalText(run.nNumber));
            line.Column(RunTimeText(os, run.nTime));
            line.Column(JobText(run));
            line.Column(DecimalText(static_cast<int64_t>(run.ChangedCount())));
            line.Column(run.strDir);
            line.Emit(stdout);
        }
        return kExitDone;
    }
    const std::optional<JournalRun> run = FindJournalRun(os, folder, options.nRun);
    if (!run && options.nRun == 0)
        return UsageError("Das Journal verzeichnet keinen Lauf.");
    if (!run)
        return UsageError("Den Lauf " + std::to_string(options.nRun) +
                          " verzeichnet das Journal nicht (wandeltag-cli undo --list).");
    const JournalRun* pRun = &*run;

    UndoOutput output(bNamesAreBytes);
    std::unique_ptr<RunJournal> journal;
    if (!options.bDryRun)
        journal = std::make_unique<RunJournal>(os, folder, pRun->job, pRun->strDir, pRun->nNumber);
    const UndoResult result = UndoRun(os, *pRun, options.bDryRun ? JobMode::preview : JobMode::run,
                                      output, journal.get());
    if (journal)
        journal->Finish();
    if (result.openError.Failed())
        return UsageError(OpenErrorText(pRun->strDir, result.openError, bNamesAreBytes));
    WriteLine(stdout, FormatText(options.bDryRun ? kUndoPreviewFormat : kUndoDoneFormat,
                                 {static_cast<int64_t>(result.nRestored),
                                                   static_cast<int64_t>(result.nLeftAlone)}));
    return result.nLeftAlone > 0 ? kExitFileFailed : kExitDone;
}

int Run(OsLayer& os, const std::vector<std::string>& args)
{
    CliOptions options;
    std::string strError;
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    if (!ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, strError))
        return UsageError(strError);

    switch (options.command) {
        case CliCommand::help:
            Write(stdout, HelpText());
            return kExitDone;
        case CliCommand::version: {
            char text[64];
            snprintf(text, sizeof text, "Wandeltag %d.%d.%d.%d\n", WANDELTAG_VERSION_MAJOR,
                     WANDELTAG_VERSION_MINOR, WANDELTAG_VERSION_PATCH, WANDELTAG_VERSION_TWEAK);
            Write(stdout, text);
            return kExitDone;
        }
        case CliCommand::correction:
            WriteLine(stdout,
                      DecimalText(CDateValue::SecondsBetween(options.dtFrom, options.dtTo)));
            return kExitDone;
        case CliCommand::undo:
        case CliCommand::rename:
        case CliCommand::setDate:
            break;
    }

    // Before anything touches a folder: a run cut off by a crash or a kill may have left a
    // file under two names.
    RecoverCutOffRuns(os);
    if (options.command == CliCommand::undo)
        return RunUndo(os, options);

    return options.command == CliCommand::rename ? RunRename(os, options) : RunSetDate(os, options);
}

}  // namespace

int CliMain(OsLayer& os, const std::vector<std::string>& args)
{
    int nStatus = Run(os, args);
    // A preview that did not reach its reader is not a preview: say so instead of 0.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        Write(stderr, "wandeltag-cli: Die Ausgabe konnte nicht geschrieben werden.\n");
        if (nStatus == kExitDone)
            nStatus = kExitFileFailed;
    }
    fflush(stderr);
    return nStatus;
}
