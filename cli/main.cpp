// wandeltag-cli: the rename job, the set-date job and the correction calculator from a shell,
// on the same core functions as the dialogs. This file only turns arguments into a call and
// the job's reports into lines.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/Escape.h"
#include "cli/Options.h"
#include "core/RenameJob.h"
#include "core/SetDateJob.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "core/Utf16.h"
#include "platform/OsLayer.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFileFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 3;

// Every line leaves through stdio with a large buffer, so 100,000 preview lines cost a few
// dozen writes instead of one per line.
constexpr size_t kStreamBuffer = 64 * 1024;
char g_stdoutBuffer[kStreamBuffer];
char g_stderrBuffer[kStreamBuffer];

void SetUpStreams()
{
    // On a terminal each line should show as it comes; into a file or pipe, blocks.
    setvbuf(stdout, g_stdoutBuffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, kStreamBuffer);
    setvbuf(stderr, g_stderrBuffer, isatty(STDERR_FILENO) ? _IOLBF : _IOFBF, kStreamBuffer);
}

void Write(FILE* pStream, std::string_view text)
{
    fwrite(text.data(), 1, text.size(), pStream);
}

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

// The dialogs show an empty list for a directory that cannot be listed; a script needs to
// know, so it is checked before the job. Only opened, not read, to keep the cost of a large
// directory to the one scan of the job.
bool CheckDirectory(std::u16string_view dir, std::string& strError)
{
    const std::string bytes = EncodeUtf8(dir);
    DIR* pDir = opendir(bytes.c_str());
    if (pDir) {
        closedir(pDir);
        return true;
    }
    const int nCode = errno;
    const std::string shown = "„" + Escaped(bytes) + "“";
    switch (nCode) {
        case ENOENT:
            strError = "Das Verzeichnis " + shown + " gibt es nicht.";
            break;
        case ENOTDIR:
            strError = shown + " ist kein Verzeichnis.";
            break;
        case EACCES:
            strError = "Das Verzeichnis " + shown + " darf nicht gelesen werden.";
            break;
        default:
            strError = "Das Verzeichnis " + shown + " kann nicht gelesen werden: " +
                       EncodeUtf8(CurrentOsLayer().GetErrorText(nCode));
            break;
    }
    return false;
}

// The line of texts shared by both sinks; reused so a row costs no allocation of its own.
class LineWriter {
public:
    void Column(std::u16string_view text)
    {
        if (m_bColumns)
            m_line += '\t';
        AppendEscaped(m_line, text);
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
};

void WriteFileCount(size_t nFiles)
{
    WriteLine(stderr,
              FormatText(LoadStringText(IDS_DATEIEN_GEFUNDEN), {static_cast<int64_t>(nFiles)}));
    fflush(stderr);
}

class RenameOutput : public RenameJobSink {
public:
    explicit RenameOutput(bool bPreview) : m_bPreview(bPreview) {}

    void OnScanned(size_t nFiles) override
    {
        if (m_bPreview)
            WriteFileCount(nFiles);
    }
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
    bool m_bPreview;
    LineWriter m_line;
};

class SetDateOutput : public SetDateSink {
public:
    explicit SetDateOutput(bool bPreview) : m_bPreview(bPreview) {}

    void OnScanned(size_t nFiles) override
    {
        if (m_bPreview)
            WriteFileCount(nFiles);
    }
    void OnPreviewRow(const RescureData& record, std::u16string_view strDate, bool bOk) override
    {
        m_line.Column(record.m_strName);
        m_line.Column(strDate);
        m_line.Column(bOk ? u"Ok" : u"Fehler");
        m_line.Emit(stdout);
    }
    // The dialog only counts such a file under Fehler; a script learns which file it was.
    void OnFileDone(const RescureData& record, SetDateOutcome outcome) override
    {
        if (outcome != SetDateOutcome::error)
            return;
        m_line.Column(record.m_strName);
        m_line.Raw(": Fehler");
        m_line.Emit(stderr);
    }

private:
    bool m_bPreview;
    LineWriter m_line;
};

int RunRename(const CliOptions& options)
{
    const bool bPreview = options.bDryRun;
    RenameOutput output(bPreview);
    const RenameJobResult result =
        ProcessRenameJob(CurrentOsLayer(), options.strDir, options.nameOptions,
                         bPreview ? JobMode::preview : JobMode::run, output);
    if (bPreview)
        return kExitDone;
    WriteLine(stdout, FormatText(LoadStringText(IDS_FERTIG_UMBENANNT),
                                 {static_cast<int64_t>(result.nRenamed)}));
    return result.nFailed > 0 ? kExitFileFailed : kExitDone;
}

int RunSetDate(const CliOptions& options)
{
    const bool bPreview = options.bDryRun;
    SetDateOutput output(bPreview);
    const SetDateResult result =
        ProcessSetDateJob(CurrentOsLayer(), options.strDir, options.nameOptions.nKorrekturzeit,
                          bPreview ? JobMode::preview : JobMode::run, output);
    if (bPreview)
        return kExitDone;
    if (result.bStopped) {
        // Which file ended the run, then the reason as the dialog's box gives it.
        LineWriter line;
        line.Column(result.strStopName);
        line.Raw(": ");
        line.Raw(EncodeUtf8(result.strStopReason));
        line.Emit(stderr);
        return kExitStopped;
    }
    // The text ends in a newline of its own.
    Write(stdout, EncodeUtf8(FormatText(LoadStringText(IDS_FERTIG_DATUM),
                                        {static_cast<int64_t>(result.nChanged),
                                         static_cast<int64_t>(result.nErrors)})));
    return result.nErrors > 0 ? kExitFileFailed : kExitDone;
}

int Run(int argc, char** argv)
{
    CliOptions options;
    std::string strError;
    if (!ParseCommandLine(argc - 1, argv + 1, options, strError))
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
        case CliCommand::rename:
        case CliCommand::setDate:
            break;
    }

    if (!CheckDirectory(options.strDir, strError))
        return UsageError(strError);
    return options.command == CliCommand::rename ? RunRename(options) : RunSetDate(options);
}

}  // namespace

int main(int argc, char** argv)
{
    SetUpStreams();
    int nStatus = Run(argc, argv);
    // A preview that did not reach its reader is not a preview: say so instead of 0.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        Write(stderr, "wandeltag-cli: Die Ausgabe konnte nicht geschrieben werden.\n");
        if (nStatus == kExitDone)
            nStatus = kExitFileFailed;
    }
    fflush(stderr);
    return nStatus;
}
