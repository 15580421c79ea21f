// Undo from the dialogs: the report and the question.
#include "dialogs/UndoLogic.h"

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "codec/Utf16.h"
#include "core/JobMode.h"
#include "core/TextFormat.h"
#include "core/Undo.h"

namespace {

// Takes back journalled runs and puts the outcome into words. OfferUndoOfLastRun looks up the last
// run and asks before acting, UndoJournalFile reads a given journal and does not ask; both end in
// UndoAndReport. There UndoRun does the work and calls a ReportSink, which opens the progress
// late, collects the first files left alone and closes the progress in its destructor. The sink
// therefore has to be gone before the report is shown.
class ReportSink : public UndoSink {
public:
    explicit ReportSink(const UndoProgress& progress) : m_progress(progress) {}
    ~ReportSink() override
    {
        // Ends only a progress that was begun. The test for an empty function matters because
        // calling one throws, and an exception leaving a destructor ends the program.
        if (m_bProgressShown && m_progress.end)
            m_progress.end();
    }

    bool GoOn(size_t nDone, size_t nAll, std::u16string_view strName) override
    {
        // As a run: one that ends within half a second shows no progress window at all.
        if (!m_progress.report)
            return true;
        if (!m_bProgressShown) {
            if (std::chrono::steady_clock::now() - m_start < kProgressAfter)
                return true;
            // Set before the call, so that the destructor closes the window even when this first
            // report already returns false.
            m_bProgressShown = true;
        }
        return m_progress.report(nDone, nAll, DisplayText(strName));
    }
    void OnLeftAlone(std::u16string_view strName, std::u16string_view strReason) override
    {
        // Files past the limit are dropped here without a count; the report takes their number
        // from UndoResult.
        if (m_lines.size() < kUndoNamesShown)
            m_lines.push_back(std::u16string(strName) + u": " + std::u16string(strReason));
    }
    const std::vector<std::u16string>& Lines() const { return m_lines; }

private:
    const UndoProgress& m_progress;
    // Time counts from the making of the sink, just before UndoRun starts.
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    bool m_bProgressShown = false;
    std::vector<std::u16string> m_lines;
};

}  // namespace

std::u16string UndoAndReport(OsLayer& os, const JournalRun& run, const UndoProgress& progress)
{
    RunJournal journal(os, JournalFolder(os), run.job, run.strDir, run.nNumber);
    UndoResult result;
    std::vector<std::u16string> lines;
    {
        ReportSink sink(progress);  // its progress window closes before the report shows
        result = UndoRun(os, run, JobMode::run, sink, &journal);
        // Copied out, because the sink's own list goes with it at the end of this block.
        lines = sink.Lines();
    }
    // Stands before the check of openError so that the journal is finished on that path too.
    journal.Finish();
    if (result.openError.Failed())
        return ReplacePlaceholder1(u"Das Verzeichnis %1 kann nicht geöffnet werden: ", run.strDir) +
               result.openError.strText;
    std::u16string text = FormatText(kUndoDoneFormat, {static_cast<int64_t>(result.nRestored),
                                                       static_cast<int64_t>(result.nLeftAlone)});
    if (result.nNotDone > 0)
        text += FormatText(kUndoStoppedFormat, {static_cast<int64_t>(result.nNotDone)});
    if (!lines.empty())
        text += u"\n";
    for (const std::u16string& line : lines) text += u"\n" + line;
    // With 25 files left alone and 20 lines kept, the text ends in "... und 5 weitere". The
    // comparison also keeps the unsigned difference from wrapping round.
    if (result.nLeftAlone > lines.size())
        text += FormatText(u"\n... und %d weitere",
                           {static_cast<int64_t>(result.nLeftAlone - lines.size())});
    return text;
}

std::u16string UndoJournalFile(OsLayer& os, std::u16string_view journalFile,
                               const UndoProgress& progress)
{
    JournalRun run;
    // A journal that cannot be read ends the call before any file is touched.
    if (const OsError error = ReadJournal(os, journalFile, run); error.Failed())
        return ReplacePlaceholder1(u"Das Journal %1 kann nicht gelesen werden: ", journalFile) +
               error.strText;
    return UndoAndReport(os, run, progress);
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

void OfferUndoOfLastRun(OsLayer& os, const std::function<MessageAnswer(const JobMessage&)>& show,
                        const UndoProgress& progress)
{
    std::optional<JournalRun> last;
    // An empty folder name skips the search and leads to the same box as a journal without a run.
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
    // Every answer but yes leaves the files as they are.
    if (show(question) != MessageAnswer::yes)
        return;
    // The undo runs while the argument is being built, so it has finished, and its progress window
    // is closed, by the time the box opens.
    show({DisplayText(UndoAndReport(os, *last, progress)),
          MessageButtons::ok,
          MessageIcon::exclamation,
          false,
          {}});
}
