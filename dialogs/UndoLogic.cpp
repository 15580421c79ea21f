// Undo from the dialogs: the report and the question.
#include "dialogs/UndoLogic.h"

#include <optional>
#include <utility>
#include <vector>

#include "codec/Utf16.h"
#include "core/JobMode.h"
#include "core/TextFormat.h"
#include "core/Undo.h"

namespace {

class ReportSink : public UndoSink {
public:
    void OnLeftAlone(std::u16string_view strName, std::u16string_view strReason) override
    {
        if (m_lines.size() < kUndoNamesShown)
            m_lines.push_back(std::u16string(strName) + u": " + std::u16string(strReason));
    }
    const std::vector<std::u16string>& Lines() const { return m_lines; }

private:
    std::vector<std::u16string> m_lines;
};

}  // namespace

std::u16string UndoAndReport(OsLayer& os, const JournalRun& run)
{
    RunJournal journal(os, JournalFolder(os), run.job, run.strDir, run.nNumber);
    ReportSink sink;
    const UndoResult result = UndoRun(os, run, JobMode::run, sink, &journal);
    journal.Finish();
    if (result.openError.Failed())
        return ReplacePlaceholder1(u"Das Verzeichnis %1 kann nicht geöffnet werden: ", run.strDir) +
               result.openError.strText;
    std::u16string text = FormatText(kUndoDoneFormat, {static_cast<int64_t>(result.nRestored),
                                                       static_cast<int64_t>(result.nLeftAlone)});
    if (!sink.Lines().empty())
        text += u"\n";
    for (const std::u16string& line : sink.Lines()) text += u"\n" + line;
    if (result.nLeftAlone > sink.Lines().size())
        text += FormatText(u"\n... und %d weitere",
                           {static_cast<int64_t>(result.nLeftAlone - sink.Lines().size())});
    return text;
}

std::u16string UndoJournalFile(OsLayer& os, std::u16string_view journalFile)
{
    JournalRun run;
    if (const OsError error = ReadJournal(os, journalFile, run); error.Failed())
        return ReplacePlaceholder1(u"Das Journal %1 kann nicht gelesen werden: ", journalFile) +
               error.strText;
    return UndoAndReport(os, run);
}

std::u16string UndoQuestion(OsLayer& os, const JournalRun& run)
{
    std::u16string job = run.job == JournalJob::rename ? u"Neuer Dateiname aus dem Änderungsdatum"
                                                       : u"Änderungsdatum aus dem Dateinamen";
    // The last run may itself have been an undo: taking it back makes the changes of the
    // run it undid once more, which the question must not hide behind that run's job.
    if (run.nUndoneRun != 0)
        job = u"Rückgängigmachen eines Laufs: " + job;
    return FormatText(
        u"Den letzten Lauf rückgängig machen?\n\n%s\nDatum: %s\nVerzeichnis: "
        u"%s\nGeänderte Dateien: %d",
        {job, RunTimeText(os, run.nTime), run.strDir, static_cast<int64_t>(run.ChangedCount())});
}

void OfferUndoOfLastRun(OsLayer& os, const std::function<MessageAnswer(const JobMessage&)>& show)
{
    std::optional<JournalRun> last;
    if (const std::u16string folder = JournalFolder(os); !folder.empty())
        last = FindJournalRun(os, folder);
    if (!last) {
        show({std::u16string(kNoRunToUndo),
              MessageButtons::ok,
              MessageIcon::exclamation,
              false,
              {}});
        return;
    }
    const JobMessage question{DisplayText(UndoQuestion(os, *last)),
                              MessageButtons::yesNo,
                              MessageIcon::question,
                              true,
                              {}};
    if (show(question) != MessageAnswer::yes)
        return;
    show({DisplayText(UndoAndReport(os, *last)),
          MessageButtons::ok,
          MessageIcon::exclamation,
          false,
          {}});
}
