// Undo: takes back the changes of one journalled run, file by file, where the file is still as
// the run left it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/JobMode.h"
#include "core/Journal.h"

// Why undo leaves a file alone. The texts are shown after the file's name.
inline constexpr std::u16string_view kUndoOldNameTaken =
    u"Der alte Name ist inzwischen wieder vergeben; die Datei behält ihren neuen Namen.";
inline constexpr std::u16string_view kUndoRenamedAway =
    u"Unter dem neuen Namen gibt es keine Datei mehr.";
inline constexpr std::u16string_view kUndoFileGone = u"Die Datei gibt es nicht mehr.";
inline constexpr std::u16string_view kUndoTimeChanged =
    u"Das Änderungsdatum wurde nach dem Lauf noch einmal geändert und bleibt, wie es ist.";
inline constexpr std::u16string_view kUndoOldTimeUnknown =
    u"Das alte Änderungsdatum war nicht lesbar.";

// The result of an undo: files given back their old name or time, files left alone.
inline constexpr std::u16string_view kUndoDoneFormat =
    u"Rückgängig gemacht: %d Dateien zurückgesetzt, %d unverändert gelassen.";
// The same for a dry run, which changed nothing.
inline constexpr std::u16string_view kUndoPreviewFormat =
    u"Probelauf, nichts geändert: %d Dateien würden zurückgesetzt, %d unverändert gelassen.";

// What undo reports, file by file, in the order it works (the run backwards).
class UndoSink {
public:
    virtual ~UndoSink() = default;

    // Rename: the file under strFrom carries strTo again. Set-date: strFrom is the file, whose
    // old time is back; strTo is empty.
    virtual void OnRestored(std::u16string_view strFrom, std::u16string_view strTo)
    {
        (void)strFrom, (void)strTo;
    }
    // A second name left by a rename that was cut off between its two steps was removed; the
    // file keeps its old name.
    virtual void OnSecondNameRemoved(std::u16string_view strName) { (void)strName; }
    // The file is left as it is; strReason is one of the kUndo... texts or the system's text.
    virtual void OnLeftAlone(std::u16string_view strName, std::u16string_view strReason)
    {
        (void)strName, (void)strReason;
    }
    // Asked before each entry: nDone of nAll entries are done, strName (the file as the run
    // left it) comes next. False stops the undo there, between two files.
    virtual bool GoOn(size_t nDone, size_t nAll, std::u16string_view strName)
    {
        (void)nDone, (void)nAll, (void)strName;
        return true;
    }
};

struct UndoResult {
    OsError openError;       // the run's directory could not be opened: nothing was done
    size_t nRestored = 0;    // files given back their old name or time (second names included)
    size_t nLeftAlone = 0;   // files reported as left alone
    size_t nNotReached = 0;  // files the run had not changed yet (cut off) or whose change failed
    size_t nNotDone = 0;     // entries not looked at: the sink stopped the undo before them
};

// Works through the run's entries backwards. Rename: a file under its new name goes back to
// its old name when that is free (never replacing anything); when the old name holds the
// very same file as a second entry of the directory (a rename cut off between link and
// unlink), the new name is removed; a file
// still under its old name alone was never reached. Set-date: a file whose modification time
// is still the one the run wrote gets its old time back; a file with its old time was never
// reached. Every other file is left alone and reported with the reason.
//
// preview: a dry run that reports the same, changing nothing. With a journal (the run's), each
// change is recorded in it before it is made, so that an undo can be undone like any run.
UndoResult UndoRun(OsLayer& os, const JournalRun& run, JobMode mode, UndoSink& sink,
                   RunJournal* pJournal = nullptr);

// What the start of a front end mended.
struct RecoveryResult {
    size_t nRunsExamined = 0;  // journalled runs looked at for the first time
    size_t nNamesRemoved = 0;  // old names removed from files that also had their new one
};

// Mends what a run cut off by a crash or a kill left behind, once per run: a rename by link
// and unlink stopped between its two steps leaves one file under its old and its new name.
// For each run of the journal folder without its end record, the last renames it recorded
// are looked at; where the old and the new name are the same file (same volume and file
// number), the old name is removed while it still names that file, finishing the rename as
// the run meant it. Nothing else is ever removed. Each run looked at is marked, so it is done
// once; a run whose folder cannot be opened now is looked at again at the next start.
// Called at the start of every front end, before anything else touches the folders.
RecoveryResult RecoverCutOffRuns(OsLayer& os, std::u16string_view journalFolder);
// The same for the journal folder of the settings in use (JournalFolder).
RecoveryResult RecoverCutOffRuns(OsLayer& os);
