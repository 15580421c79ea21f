// Undo of a journalled run.
#include "core/Undo.h"

#include <climits>
#include <map>
#include <optional>
#include <set>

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

// Whether two names that reach one file are two entries of the directory, as a rename by link
// and unlink cut off between its steps leaves them; on a file system that compares names
// without regard to case, a name and its other spelling reach one entry, and removing "the
// second name" would remove the file. The listing is read when first needed (rarely: only
// names that reach one file ask) and follows the changes made meanwhile.
class ListedNames {
public:
    bool TwoEntries(OsLayer& os, DirHandle& dir, std::u16string_view a, std::u16string_view b)
    {
        if (a == b)
            return false;
        if (!m_bRead) {
            m_bRead = true;
            os.ListDirectory(dir,
                             [&](DirEntry& entry) { m_names.insert(std::move(entry.strName)); });
        }
        return m_names.contains(a) && m_names.contains(b);
    }
    void Removed(std::u16string_view name)
    {
        if (const auto it = m_names.find(name); it != m_names.end())
            m_names.erase(it);
    }
    void Renamed(std::u16string_view from, std::u16string_view to)
    {
        if (!m_bRead)
            return;
        Removed(from);
        m_names.emplace(to);
    }

private:
    bool m_bRead = false;
    std::set<std::u16string, std::less<>> m_names;
};

// A rename of the run taken back: the file under its new name gets its old one again.
void UndoRename(OsLayer& os, DirHandle& dir, const JournalEntry& entry, bool bPreview,
                DryNames& dry, ListedNames& listed, UndoSink& sink, RunJournal* pJournal,
                UndoResult& result)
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
    // One file under both names: the rename by link and unlink was cut off between the two.
    // The old name stays, the second one goes. (One entry that both spellings reach is no
    // second name: the rename changed only the case of letters and is taken back below.)
    if (bOld && oldFile == newFile && listed.TwoEntries(os, dir, entry.strName, entry.strNewName)) {
        if (bPreview) {
            dry[entry.strNewName] = std::nullopt;
        } else if (const OsError error = os.RemoveName(dir, entry.strNewName); error.Failed()) {
            leave(error.strText);
            return;
        }
        listed.Removed(entry.strNewName);
        ++result.nRestored;
        sink.OnSecondNameRemoved(entry.strNewName);
        return;
    }
    if (bOld && !(oldFile == newFile)) {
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
    listed.Renamed(entry.strNewName, entry.strName);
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
    ListedNames listed;
    // Backwards: a name one file gave up and another took in the same run is free again by
    // the time the first file's turn comes.
    for (auto it = run.entries.rbegin(); it != run.entries.rend(); ++it) {
        const size_t nDone = static_cast<size_t>(it - run.entries.rbegin());
        if (!sink.GoOn(nDone, run.entries.size(),
                       run.job == JournalJob::rename ? it->strNewName : it->strName)) {
            result.nNotDone = run.entries.size() - nDone;
            break;
        }
        if (it->bFailed) {
            ++result.nNotReached;
            continue;
        }
        if (run.job == JournalJob::rename)
            UndoRename(os, directory.Handle(), *it, bPreview, dry, listed, sink, pJournal, result);
        else
            UndoSetTime(os, directory.Handle(), run.strDir, *it, bPreview, sink, pJournal, result);
    }
    return result;
}

RecoveryResult RecoverCutOffRuns(OsLayer& os, std::u16string_view journalFolder)
{
    // Each record is written before its operation and the operations are done one at a time,
    // so only the last renames of a run can have been cut off; the window leaves room for
    // records written ahead of their operations in batches.
    constexpr size_t kLastRenamesLooked = 256;
    RecoveryResult result;
    if (journalFolder.empty())
        return result;
    for (const JournalRun& run : JournalRunsToExamine(os, journalFolder)) {
        ++result.nRunsExamined;
        if (!run.bEnded && run.job == JournalJob::rename && !run.entries.empty()) {
            ScopedDirectory directory(os, run.strDir);
            // A folder out of reach now (a share, a stick) is looked at again next time.
            if (!directory.Handle().IsOpen())
                continue;
            ListedNames listed;
            const size_t nFirst = run.entries.size() > kLastRenamesLooked
                                      ? run.entries.size() - kLastRenamesLooked
                                      : 0;
            for (size_t i = nFirst; i < run.entries.size(); ++i) {
                const JournalEntry& entry = run.entries[i];
                FileIdentity newFile;
                FileIdentity oldFile;
                if (entry.bFailed ||
                    os.GetFileIdentity(directory.Handle(), entry.strNewName, newFile).Failed() ||
                    os.GetFileIdentity(directory.Handle(), entry.strName, oldFile).Failed() ||
                    !(oldFile == newFile) ||
                    !listed.TwoEntries(os, directory.Handle(), entry.strName, entry.strNewName))
                    continue;
                if (!os.RemoveName(directory.Handle(), entry.strName).Failed()) {
                    listed.Removed(entry.strName);
                    ++result.nNamesRemoved;
                }
            }
        }
        MarkJournalRunExamined(os, run);
    }
    return result;
}

RecoveryResult RecoverCutOffRuns(OsLayer& os)
{
    return RecoverCutOffRuns(os, JournalFolder(os));
}
