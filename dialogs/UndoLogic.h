// Undo as the dialogs offer it, whatever toolkit shows them: in the result box of a run, and
// for the last run from the mode selection, which asks first.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/Journal.h"
#include "dialogs/JobDialogView.h"

inline constexpr std::u16string_view kUndoButton = u"Rückgängig machen";
inline constexpr std::u16string_view kUndoLastRunChoice = u"Letzten Lauf rückgängig machen";
inline constexpr std::u16string_view kNoRunToUndo =
    u"Es ist kein Lauf verzeichnet, der rückgängig gemacht werden kann.";
// The line of the report of an undo the user stopped: the files not looked at.
inline constexpr std::u16string_view kUndoStoppedFormat =
    u"\nAbgebrochen: %d weitere Dateien des Laufs blieben, wie sie sind.";
// Files left alone named one by one in the report; more are counted.
inline constexpr size_t kUndoNamesShown = 20;

// How a lasting undo shows how far it has come: the view's progress window, as for a run
// (JobDialogView::ReportProgress and EndProgress). Empty functions show nothing.
struct UndoProgress {
    // nDone of nAll files are done, strCurrent (ready to show) is next; false once the user
    // pressed "Abbrechen", and the undo then stops before that file.
    std::function<bool(size_t nDone, size_t nAll, std::u16string_view strCurrent)> report;
    // The undo has ended: the window, if it was opened, closes.
    std::function<void()> end;
};

// Takes back the run journalled in the file (an undo journalled like any run) and returns the
// text that reports it: the counts, then each file left alone with its reason, and how many
// were not looked at when the user stopped it. An undo that lasts half a second opens the
// progress window.
std::u16string UndoAndReport(OsLayer& os, const JournalRun& run, const UndoProgress& progress = {});
std::u16string UndoJournalFile(OsLayer& os, std::u16string_view journalFile,
                               const UndoProgress& progress = {});

// The question before the last run is taken back: its date, directory and number of files.
std::u16string UndoQuestion(OsLayer& os, const JournalRun& run);

// The mode selection's choice: shows the last run and asks (No is the default), takes it
// back on Yes and reports; says so when the journal holds no run. show is the view's box.
void OfferUndoOfLastRun(OsLayer& os, const std::function<MessageAnswer(const JobMessage&)>& show,
                        const UndoProgress& progress = {});
