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
// Files left alone named one by one in the report; more are counted.
inline constexpr size_t kUndoNamesShown = 20;

// Takes back the run journalled in the file (an undo journalled like any run) and returns the
// text that reports it: the counts, then each file left alone with its reason.
std::u16string UndoAndReport(OsLayer& os, const JournalRun& run);
std::u16string UndoJournalFile(OsLayer& os, std::u16string_view journalFile);

// The question before the last run is taken back: its date, directory and number of files.
std::u16string UndoQuestion(OsLayer& os, const JournalRun& run);

// The mode selection's choice: shows the last run and asks (No is the default), takes it
// back on Yes and reports; says so when the journal holds no run. show is the view's box.
void OfferUndoOfLastRun(OsLayer& os, const std::function<MessageAnswer(const JobMessage&)>& show);
