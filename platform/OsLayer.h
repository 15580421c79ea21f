// The one narrow interface between the program and the operating system.
//
// Paths and names are UTF-16. The implementation turns them into the OS's own form and
// back without loss: on POSIX a name that is not valid UTF-8 keeps its bytes through
// DecodeUtf8/EncodeUtf8 (codec/Utf16.h); on Windows names are UTF-16 already. So a file is
// renamed or re-dated with its name intact.
//
// Every operation reports failure as a value; none throws. The layer keeps no state between
// calls: a job opens its directory for one pass (OpenDirectory), makes every call of that pass
// through the handle, and closes it at the end of the pass (ScopedDirectory does both).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PathSyntax.h"

// What went wrong, in the terms the program decides on. The native code and the system's
// text travel beside it.
enum class OsErrorKind {
    none,
    exists,            // the target exists already
    accessDenied,      // no permission, a read-only file or file system
    sharingViolation,  // another program holds the file (busy)
    gone,              // no such file or directory (also a path that can no longer be followed)
    notDirectory,      // a directory was expected
    invalidName,       // the system refuses the name
    nameTooLong,       // the name or path is too long for the system
    notSupported,      // the file system cannot do this
    invalidArgument,   // a value the call cannot take (a time out of range, a FIFO to read ...)
    other,
};

// A failed operation: its kind, the OS's own code (errno on POSIX, GetLastError on Windows;
// 0 without one), the path it concerned and the system's text for the code.
struct OsError {
    OsErrorKind kind = OsErrorKind::none;
    int64_t nCode = 0;
    std::u16string strPath;
    std::u16string strText;

    bool Failed() const { return kind != OsErrorKind::none; }
};

// One entry of a directory listing.
struct DirEntry {
    std::u16string strName;   // the name as listed, without directory
    bool bDirectory = false;  // the entry is a directory, or a link to one
    bool bTimeValid = false;  // the modification time could be read (links followed)
    // Why it could not: the native code of the failed status read (0 when it was read, or
    // when the failure has no code of its own).
    int32_t nTimeError = 0;
    // The entry is a symbolic link (POSIX) or a reparse point (Windows): writing its times
    // would reach whatever it points to.
    bool bLink = false;
    int64_t nModSeconds = 0;  // modification time, whole seconds since 1970 UTC
    int64_t nModNanoseconds = 0;
    // The file's own marks refuse writing it to the running user whatever the write would
    // say: POSIX: the effective user owns it (and is not root) and it has no owner-write bit,
    // which would not stop its owner from setting its times; Windows: the read-only
    // attribute. False when its status could not be read.
    bool bReadOnly = false;
    // Where the file system keeps the file (POSIX: its inode number); 0 where unknown. Files
    // acted on in this order share the blocks that hold them.
    uint64_t nFileOrder = 0;
    // ListNames left the status unread: only strName, bDirectory and bLink hold (as the
    // listing's type tells them), the fields from bTimeValid on wait for ReadStatus.
    bool bNameOnly = false;
};

// Times of one file, whole seconds since 1970 UTC, links followed.
struct FileTimes {
    int64_t nModSeconds = 0;
    int64_t nAccessSeconds = 0;
};

// Local calendar time as the C library's broken-down time holds it (nYear is year - 1900,
// nMonth 0..11).
struct LocalParts {
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
};

// A directory opened for one pass. Filled by OpenDirectory, emptied by CloseDirectory; the
// fields are the layer's, except that strPath may be read for messages.
struct DirHandle {
    std::u16string strPath;    // the directory text as given to OpenDirectory
    intptr_t nNative = -1;     // the layer's own handle (a descriptor on POSIX); -1 when closed
    std::u16string strNative;  // the layer's own spelling of the directory (Windows)

    bool IsOpen() const { return nNative != -1; }
};

// A file opened for appending records (the run journal). Filled by CreateAppendFile, emptied
// by CloseAppendFile; the fields are the layer's, except that strPath may be read for messages.
struct AppendFile {
    std::u16string strPath;
    intptr_t nNative = -1;    // the layer's own handle; -1 when closed
    void* pWindow = nullptr;  // POSIX: the mapped part of the file appends are copied into
    uint64_t nWindowStart = 0;
    uint64_t nWindowSize = 0;
    uint64_t nSize = 0;  // bytes appended so far

    bool IsOpen() const { return nNative != -1; }
};

// What identifies a file on its volume, whichever name it is reached by.
struct FileIdentity {
    uint64_t nVolume = 0;  // POSIX: st_dev; Windows: the volume serial number
    uint64_t nFile = 0;    // POSIX: st_ino; Windows: the file index

    bool operator==(const FileIdentity&) const = default;
};

// What a platform is like, beyond its calls.
struct PlatformTraits {
    PathSyntax paths = kPosixPaths;
    // File names come from bytes (POSIX): a lone surrogate U+DC80..U+DCFF in a name stands
    // for an undecodable byte. Otherwise (Windows) names are UTF-16 as the system holds them.
    bool bNamesAreBytes = true;
    // The settings file is written as UTF-16LE with a byte-order mark (what the Windows
    // private-profile functions read with every character); otherwise in the system's
    // narrow encoding (UTF-8 on POSIX).
    bool bSettingsUtf16 = false;
    // Without U3_APP_DATA_PATH and APPDATA the settings live under $XDG_CONFIG_HOME (or
    // ~/.config), as desktop programs keep them there.
    bool bConfigHome = false;
};

class OsLayer {
public:
    virtual ~OsLayer() = default;

    virtual PlatformTraits Traits() = 0;

    // Opens a directory for one pass. Fails (gone, notDirectory, accessDenied, ...) when it
    // cannot be opened; the handle then stays closed.
    virtual OsError OpenDirectory(std::u16string_view dir, DirHandle& handle) = 0;
    // Closes the handle; a closed handle is left as it is.
    virtual void CloseDirectory(DirHandle& handle) = 0;

    // Lists every entry of the open directory except "." and ".." in the order the OS
    // delivers them, calling sink once per entry. The entry is the sink's to move from. An
    // entry whose status cannot be read is delivered with bTimeValid false. When reading the
    // listing fails part way, the entries delivered so far stay delivered and the error is
    // returned. The POSIX layer reads the statuses of a big folder on up to four threads, a
    // chunk of entries at a time, and calls sink on the caller's thread.
    virtual OsError ListDirectory(DirHandle& dir, const std::function<void(DirEntry&)>& sink) = 0;
    // The same listing for a job that reads each file's status itself shortly before acting
    // on it (ReadStatus): an entry whose type the listing tells as a plain file (or anything but
    // a directory or a link) comes with bNameOnly and no status read; directories, links and
    // entries of unknown type are delivered as ListDirectory delivers them. Where the listing
    // carries every status anyway (Windows), and in any layer that does not say otherwise,
    // this is ListDirectory: a wrapper that changes the listing changes both.
    virtual OsError ListNames(DirHandle& dir, const std::function<void(DirEntry&)>& sink)
    {
        return ListDirectory(dir, sink);
    }
    // Reads the status of the entry under the name in the open directory into entry's fields
    // from bTimeValid on, and bDirectory and bLink (strName is left alone); bNameOnly is
    // cleared. The entry itself is looked at: a link is never followed to decide what it is
    // (bLink set, bDirectory false for it on POSIX). Fails with gone when nothing is there any
    // more; every failure is also kept in nTimeError with bTimeValid false.
    virtual OsError ReadStatus(const DirHandle& dir, std::u16string_view name, DirEntry& entry) = 0;
    // True when ReadStatus may run on a second thread while this layer serves the other calls
    // on the first (the POSIX layer: its name buffers are per thread). A layer that counts,
    // slows or fails calls says no, and every call stays on the caller's thread.
    virtual bool ReadsStatusOnAnyThread() { return false; }
    // Opens the directory of an open handle once more, as a handle of its own: the very
    // directory, even if its path has been moved or replaced meanwhile. For the calls a second
    // thread makes on the directory (ReadStatus): once a process has a second thread, the
    // system counts every call on a descriptor in memory that the calls of both threads write
    // when they share it. In a plain C loop over 100,000 files, utimensat beside a thread
    // reading the statuses took 498-514 ms through one shared descriptor and 404-420 ms with
    // one each, while one processor was slower than the other; with even processors the two
    // did not differ. False where the layer has no such handle (the default); the caller then
    // keeps using the first.
    virtual bool OpenDirectoryAgain(const DirHandle& dir, DirHandle& handle)
    {
        (void)dir, (void)handle;
        return false;
    }

    // Operations on a name directly inside the open directory. They act on the directory
    // that was opened, even if its path has been moved meanwhile (where the OS allows it).
    // Errors carry the full path (directory, separator, name).
    //
    // True when anything exists under the name, a dangling link included; any failure to
    // look counts as free.
    virtual bool NameExists(const DirHandle& dir, std::u16string_view name) = 0;
    // Renames without ever replacing: fails with exists when the target is taken. Where the
    // file system refuses to rename without replacing, by link and unlink
    // (platform/LinkRename.h).
    virtual OsError RenameNoReplace(const DirHandle& dir, std::u16string_view from,
                                    std::u16string_view to) = 0;
    // Succeeds when the user may write the file; accessDenied otherwise, gone when it is
    // not there.
    virtual OsError CheckWritable(const DirHandle& dir, std::u16string_view name) = 0;
    // Sets the modification time to whole seconds, leaving every other time of the file
    // exactly as it was. A file that may not be written fails with accessDenied, one held
    // open by another program with sharingViolation (where the system has such a thing).
    virtual OsError SetModificationTime(const DirHandle& dir, std::u16string_view name,
                                        int64_t nUtcSeconds) = 0;

    // The times of an existing file (links followed). Fails when the file is gone or its
    // status cannot be read.
    virtual OsError GetFileTimes(std::u16string_view path, FileTimes& times) = 0;
    // True when anything exists under the path, a dangling link included; any failure to
    // look counts as free.
    virtual bool PathExists(std::u16string_view path) = 0;

    // The path made absolute against the current directory, without following links; an
    // absolute path stays as it is. Fails when the current directory cannot be read.
    virtual OsError GetAbsolutePath(std::u16string_view path, std::u16string& absolute) = 0;

    // The value of an environment variable; nullopt when it is not set.
    virtual std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name) = 0;

    // The full path of the running executable; empty when it cannot be read.
    virtual std::u16string GetExecutablePath() = 0;

    // Creates one directory level; fails when it exists or the parent is missing.
    virtual OsError CreateDirectory(std::u16string_view path) = 0;
    // Creates the directory with all missing parents; succeeds when it exists already.
    virtual OsError CreateDirectories(std::u16string_view path) = 0;

    // Reads a whole regular file into bytes. Fails with gone when it is missing,
    // invalidArgument for anything that is not a regular file (a FIFO would block) or is
    // larger than nMaxBytes.
    virtual OsError ReadFile(std::u16string_view path, std::string& data, size_t nMaxBytes) = 0;
    // The last nBytes of a regular file (all of it when it is shorter), without reading the
    // rest; nSize is the whole file's size. The same failures as ReadFile. A layer without a
    // way of its own reads the whole file.
    virtual OsError ReadFileTail(std::u16string_view path, size_t nBytes, std::string& data,
                                 uint64_t& nSize)
    {
        std::string whole;
        OsError error = ReadFile(path, whole, size_t{1} << 30);
        if (error.Failed())
            return error;
        nSize = whole.size();
        data = whole.substr(whole.size() - std::min(nBytes, whole.size()));
        return {};
    }
    // Replaces a file with the bytes atomically: a temporary file in the same directory,
    // flushed, then put in the old one's place. On failure the old file is left whole. A file
    // that may not be written (read-only) is left alone: accessDenied.
    virtual OsError WriteFileAtomic(std::u16string_view path, std::string_view data) = 0;

    // The run journal's files. CreateAppendFile creates a new, empty file and never opens an
    // existing one: exists when the name is taken. When AppendToFile returns, the bytes are
    // the file's for every later reader even if the process is killed the next moment; they
    // are safe from a crash of the whole system only after FlushFile, which writes what was
    // appended to the disk. A failed append may leave part of the bytes at the end of the
    // file (readers must recognise a torn end). CloseAppendFile leaves the file ending after
    // the last appended byte and closes it; a closed file is left as it is.
    virtual OsError CreateAppendFile(std::u16string_view path, AppendFile& file) = 0;
    virtual OsError AppendToFile(AppendFile& file, std::string_view data) = 0;
    virtual OsError FlushFile(AppendFile& file) = 0;
    virtual OsError CloseAppendFile(AppendFile& file) = 0;
    // Deletes a file by its path; gone when it is not there. Never a directory.
    virtual OsError RemoveFile(std::u16string_view path) = 0;
    // True when a run journal may be started on a second thread (listing the journal folder,
    // creating, appending to, flushing, closing and removing its file, reading the clock)
    // while this layer serves the other calls on the first: the POSIX layer. A layer that
    // counts, slows or fails calls says no, and every call stays on the caller's thread.
    virtual bool StartsJournalOnAnyThread() { return false; }

    // The identity of the entry under the name in the open directory, a link itself rather
    // than what it points to. gone when nothing is there.
    virtual OsError GetFileIdentity(const DirHandle& dir, std::u16string_view name,
                                    FileIdentity& identity) = 0;
    // A second name for the file under from (a hard link), never replacing: exists when the
    // name is taken; notSupported where the file system has no hard links.
    virtual OsError LinkName(const DirHandle& dir, std::u16string_view from,
                             std::u16string_view to) = 0;
    // Removes one name from the open directory (the file lives on under any other name it
    // has). Never a directory: fails for one.
    virtual OsError RemoveName(const DirHandle& dir, std::u16string_view name) = 0;

    // An error of the kind as this system reports it (its native code and text), for the
    // path. Used where the program decides on a failure itself and shows the system's words
    // for it, and by tests that inject failures.
    virtual OsError ErrorOf(OsErrorKind kind, std::u16string_view path) = 0;
    // The error for a native code (errno, GetLastError) as the layer reports it, for the path.
    virtual OsError ErrorOfCode(int64_t nCode, std::u16string_view path) = 0;

    // The system's narrow text (POSIX: UTF-8, undecodable bytes as surrogate escapes; Windows:
    // the ANSI code page) to UTF-16.
    virtual std::u16string DecodeNarrowText(std::string_view bytes) = 0;

    // The clock: whole seconds since 1970 UTC.
    virtual int64_t GetCurrentTime() = 0;
    // The offset east of UTC in force now, in seconds, daylight saving included.
    virtual int64_t GetUtcOffsetNow() = 0;
    // Local calendar parts of a moment, with the zone's rule for that moment.
    virtual bool ToLocalParts(int64_t nUtcSeconds, LocalParts& parts) = 0;
    // Local calendar parts to a moment, the zone deciding on daylight saving at that date
    // (mktime with tm_isdst -1). nullopt when the system cannot convert them.
    virtual std::optional<int64_t> FromLocalParts(const LocalParts& parts) = 0;
};

// Forwards every call to another layer. Tests derive from it and override the one
// operation they want to fail.
class OsLayerWrapper : public OsLayer {
public:
    explicit OsLayerWrapper(OsLayer& target) : m_target(target) {}

    PlatformTraits Traits() override { return m_target.Traits(); }
    OsError OpenDirectory(std::u16string_view dir, DirHandle& handle) override
    {
        return m_target.OpenDirectory(dir, handle);
    }
    void CloseDirectory(DirHandle& handle) override { m_target.CloseDirectory(handle); }
    OsError ListDirectory(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        return m_target.ListDirectory(dir, sink);
    }
    // ListNames is not forwarded: the wrapper's own ListDirectory answers it.
    OsError ReadStatus(const DirHandle& dir, std::u16string_view name, DirEntry& entry) override
    {
        return m_target.ReadStatus(dir, name, entry);
    }
    // OpenDirectoryAgain is not forwarded: a wrapper's calls all go through the first handle.
    bool NameExists(const DirHandle& dir, std::u16string_view name) override
    {
        return m_target.NameExists(dir, name);
    }
    OsError RenameNoReplace(const DirHandle& dir, std::u16string_view from,
                            std::u16string_view to) override
    {
        return m_target.RenameNoReplace(dir, from, to);
    }
    OsError CheckWritable(const DirHandle& dir, std::u16string_view name) override
    {
        return m_target.CheckWritable(dir, name);
    }
    OsError SetModificationTime(const DirHandle& dir, std::u16string_view name,
                                int64_t nUtcSeconds) override
    {
        return m_target.SetModificationTime(dir, name, nUtcSeconds);
    }
    OsError GetFileTimes(std::u16string_view path, FileTimes& times) override
    {
        return m_target.GetFileTimes(path, times);
    }
    bool PathExists(std::u16string_view path) override { return m_target.PathExists(path); }
    OsError GetAbsolutePath(std::u16string_view path, std::u16string& absolute) override
    {
        return m_target.GetAbsolutePath(path, absolute);
    }
    std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name) override
    {
        return m_target.GetEnvironmentVariable(name);
    }
    std::u16string GetExecutablePath() override { return m_target.GetExecutablePath(); }
    OsError CreateDirectory(std::u16string_view path) override
    {
        return m_target.CreateDirectory(path);
    }
    OsError CreateDirectories(std::u16string_view path) override
    {
        return m_target.CreateDirectories(path);
    }
    OsError ReadFile(std::u16string_view path, std::string& data, size_t nMaxBytes) override
    {
        return m_target.ReadFile(path, data, nMaxBytes);
    }
    OsError ReadFileTail(std::u16string_view path, size_t nBytes, std::string& data,
                         uint64_t& nSize) override
    {
        return m_target.ReadFileTail(path, nBytes, data, nSize);
    }
    OsError WriteFileAtomic(std::u16string_view path, std::string_view data) override
    {
        return m_target.WriteFileAtomic(path, data);
    }
    OsError CreateAppendFile(std::u16string_view path, AppendFile& file) override
    {
        return m_target.CreateAppendFile(path, file);
    }
    OsError AppendToFile(AppendFile& file, std::string_view data) override
    {
        return m_target.AppendToFile(file, data);
    }
    OsError FlushFile(AppendFile& file) override { return m_target.FlushFile(file); }
    OsError CloseAppendFile(AppendFile& file) override { return m_target.CloseAppendFile(file); }
    OsError RemoveFile(std::u16string_view path) override { return m_target.RemoveFile(path); }
    OsError GetFileIdentity(const DirHandle& dir, std::u16string_view name,
                            FileIdentity& identity) override
    {
        return m_target.GetFileIdentity(dir, name, identity);
    }
    OsError LinkName(const DirHandle& dir, std::u16string_view from,
                     std::u16string_view to) override
    {
        return m_target.LinkName(dir, from, to);
    }
    OsError RemoveName(const DirHandle& dir, std::u16string_view name) override
    {
        return m_target.RemoveName(dir, name);
    }
    OsError ErrorOf(OsErrorKind kind, std::u16string_view path) override
    {
        return m_target.ErrorOf(kind, path);
    }
    OsError ErrorOfCode(int64_t nCode, std::u16string_view path) override
    {
        return m_target.ErrorOfCode(nCode, path);
    }
    std::u16string DecodeNarrowText(std::string_view bytes) override
    {
        return m_target.DecodeNarrowText(bytes);
    }
    int64_t GetCurrentTime() override { return m_target.GetCurrentTime(); }
    int64_t GetUtcOffsetNow() override { return m_target.GetUtcOffsetNow(); }
    bool ToLocalParts(int64_t nUtcSeconds, LocalParts& parts) override
    {
        return m_target.ToLocalParts(nUtcSeconds, parts);
    }
    std::optional<int64_t> FromLocalParts(const LocalParts& parts) override
    {
        return m_target.FromLocalParts(parts);
    }

protected:
    OsLayer& m_target;
};

// Opens a directory for one pass and closes it when the pass ends.
class ScopedDirectory {
public:
    ScopedDirectory(OsLayer& os, std::u16string_view dir) : m_os(os)
    {
        m_error = os.OpenDirectory(dir, m_handle);
    }
    ~ScopedDirectory() { m_os.CloseDirectory(m_handle); }
    ScopedDirectory(const ScopedDirectory&) = delete;
    ScopedDirectory& operator=(const ScopedDirectory&) = delete;

    // The failure of the opening; none when the directory is open.
    const OsError& OpenError() const { return m_error; }
    DirHandle& Handle() { return m_handle; }

private:
    OsLayer& m_os;
    DirHandle m_handle;
    OsError m_error;
};

// A second handle on a directory already open, for the calls of a second thread
// (OsLayer::OpenDirectoryAgain); where the layer gives none, the first handle serves.
class ScopedSecondHandle {
public:
    ScopedSecondHandle(OsLayer& os, const DirHandle& first) : m_os(os), m_first(first)
    {
        m_bOwn = first.IsOpen() && os.OpenDirectoryAgain(first, m_handle);
    }
    ~ScopedSecondHandle() { m_os.CloseDirectory(m_handle); }
    ScopedSecondHandle(const ScopedSecondHandle&) = delete;
    ScopedSecondHandle& operator=(const ScopedSecondHandle&) = delete;

    const DirHandle& Handle() const { return m_bOwn ? m_handle : m_first; }

private:
    OsLayer& m_os;
    const DirHandle& m_first;
    DirHandle m_handle;
    bool m_bOwn = false;
};

// The real layer of this platform. Only the programs' main functions and test fixtures
// choose it; everything else is handed the layer to use.
OsLayer& SystemOsLayer();

// Lets the process keep up to 64 MB of the memory it frees for the next pass over a folder,
// instead of giving it back to the system at once and faulting it in afresh page by page. A
// dialog builds its preview again on every change, and each build of 100,000 files takes
// about 30 MB and frees it; with the memory kept, the faults (about 7,000 a build) are gone
// and a build takes 0.8 to 0.9 of the time. Called once by the dialogs' main functions; a
// command that makes one pass has nothing to gain. Where the C library keeps no such
// setting (Windows), it does nothing.
void KeepFreedMemoryForNextPass();

// Memory for the few large arrays of a pass over a folder: its records, their sort keys, the
// table of its names. On Linux a block from 256 KB on is mapped on its own, aligned to and in
// whole huge pages where the system offers them (transparent huge pages), so that filling it
// takes one page fault per 2 MB instead of one per 4 KB (a fault costs about 10 us on a
// virtual machine, clearing a huge page about 130 us); smaller blocks, and every block on
// Windows, come from the C++ heap. In a process that makes one pass (the command line), the
// faults in fresh memory were nearly half of everything before the first rename of a run over
// 100,000 files: the listing, the sort and the table of names took 50-68, 13-18 and 9 ms
// instead of 90-107, 24-26 and 23-29 ms. After KeepFreedMemoryForNextPass the heap keeps what
// a pass frees, which serves a dialog's next preview better still, and every new block comes
// from there. A container keeps the resource it was made with, so the change never mixes them.
std::pmr::memory_resource& LargeArrayMemory();
