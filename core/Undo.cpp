// Undo of a journalled run.
#include "core/Undo.h"

#include <climits>
#include <map>
#include <optional>

namespace {

// The names a dry run has moved so far: what each would hold had the undo been done (nullopt:
// nothing), so that a name one file gives back is free for the next file, as in the undo.
using DryNames = std::map<std::u16string, std::optional<FileIdentity>, std::less<>>;

OsError LookUp(OsLayer& os, const DirHandle& dir, const DryNames& dry, std::u16string_view name,
               FileIdentity& identity)
{
    if (const auto it = dry.find(name); it != dry.end()) {
        if (!it->second)
            return os.ErrorOf(OsErrorKind::gone, name);
        identity = *it->second;
        return {};
    }
    return os.GetFileIdentity(dir, name, identity);
}

// A rename of the run taken back: the file under its new name gets its old one again.
void UndoRename(OsLayer& os, const DirHandle& dir, const JournalEntry& entry, bool bPreview,
                DryNames& dry, UndoSink& sink, RunJournal* pJournal, UndoResult& result)
{
    auto leave = [&](std::u16string_view reason) {
        ++result.nLeftAlone;
        sink.OnLeftAlone(entry.strNewName, reason);
    };
    FileIdentity newFile;
    const OsError newError = LookUp(os, dir, dry, entry.strNewName, newFile);
    FileIdentity oldFile;
    const OsError oldError = LookUp(os, dir, dry, entry.strName, oldFile);
    const bool bNew = !newError.Failed();
    const bool bOld = !oldError.Failed();
    if (!bNew) {
        if (bOld)
            ++result.nNotReached;  // never renamed (cut off or failed) or renamed back
        else
            leave(newError.kind == OsErrorKind::gone ? kUndoRenamedAway : newError.strText);
        return;
    }
    if (bOld) {
        // One file under both names: the rename by link and unlink was cut off between the
        // two. The old name stays, the second one goes.
        if (oldFile == newFile) {
            if (bPreview) {
                dry[entry.strNewName] = std::nullopt;
            } else if (const OsError error = os.RemoveName(dir, entry.strNewName); error.Failed()) {
                leave(error.strText);
                return;
            }
            ++result.nRestored;
            sink.OnSecondNameRemoved(entry.strNewName);
            return;
        }
        leave(kUndoOldNameTaken);
        return;
    }
    if (bPreview) {
        dry[entry.strNewName] = std::nullopt;
        dry[entry.strName] = newFile;
    } else {
        if (pJournal && !pJournal->BeforeRename(entry.strNewName, entry.strName)) {
            leave(JournalWriteFailedText(pJournal->Error()));
            return;
        }
        if (const OsError error = os.RenameNoReplace(dir, entry.strNewName, entry.strName);
            error.Failed()) {
            if (pJournal)
                pJournal->Failed();
            leave(error.kind == OsErrorKind::exists ? kUndoOldNameTaken : error.strText);
            return;
        }
    }
    ++result.nRestored;
    sink.OnRestored(entry.strNewName, entry.strName);
}

// A time the run wrote taken back: the file gets its old modification time again.
void UndoSetTime(OsLayer& os, const DirHandle& dir, std::u16string_view dirText,
                 const JournalEntry& entry, bool bPreview, UndoSink& sink, RunJournal* pJournal,
                 UndoResult& result)
{
    auto leave = [&](std::u16string_view reason) {
        ++result.nLeftAlone;
        sink.OnLeftAlone(entry.strName, reason);
    };
    std::u16string path(dirText);
    path += os.Traits().paths.cSeparator;
    path += entry.strName;
    FileTimes times;
    if (const OsError error = os.GetFileTimes(path, times); error.Failed()) {
        leave(error.kind == OsErrorKind::gone ? kUndoFileGone : error.strText);
        return;
    }
    if (times.nModSeconds != entry.nNewSeconds) {
        if (times.nModSeconds == entry.nOldSeconds)
            ++result.nNotReached;
        else
            leave(kUndoTimeChanged);
        return;
    }
    if (entry.nOldSeconds == entry.nNewSeconds) {
        ++result.nNotReached;  // the run left the time as it was
        return;
    }
    if (entry.nOldSeconds == INT64_MIN) {
        leave(kUndoOldTimeUnknown);
        return;
    }
    if (!bPreview) {
        if (pJournal &&
            !pJournal->BeforeSetTime(entry.strName, entry.nNewSeconds, entry.nOldSeconds)) {
            leave(JournalWriteFailedText(pJournal->Error()));
            return;
        }
        OsError error = os.CheckWritable(dir, entry.strName);
        if (!error.Failed())
            error = os.SetModificationTime(dir, entry.strName, entry.nOldSeconds);
        if (error.Failed()) {
            if (pJournal)
                pJournal->Failed();
            leave(error.kind == OsErrorKind::gone ? kUndoFileGone : error.strText);
            return;
        }
    }
    ++result.nRestored;
    sink.OnRestored(entry.strName, {});
}

}  // namespace

UndoResult UndoRun(OsLayer& os, const JournalRun& run, JobMode mode, UndoSink& sink,
                   RunJournal* pJournal)
{
    UndoResult result;
    ScopedDirectory directory(os, run.strDir);
    result.openError = directory.OpenError();
    if (result.openError.Failed())
        return result;
    const bool bPreview = mode == JobMode::preview;
    DryNames dry;
    // Backwards: a name one file gave up and another took in the same run is free again by
    // the time the first file's turn comes.
    for (auto it = run.entries.rbegin(); it != run.entries.rend(); ++it) {
        if (it->bFailed) {
            ++result.nNotReached;
            continue;
        }
        if (run.job == JournalJob::rename)
            UndoRename(os, directory.Handle(), *it, bPreview, dry, sink, pJournal, result);
        else
            UndoSetTime(os, directory.Handle(), run.strDir, *it, bPreview, sink, pJournal, result);
    }
    return result;
}
