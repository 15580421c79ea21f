// The one narrow interface between the program and the operating system.
//
// Paths and names are UTF-16. The implementation turns them into the OS's own form and
// back without loss: on POSIX a name that is not valid UTF-8 keeps its bytes through
// DecodeUtf8/EncodeUtf8 (core/Utf16.h), so a file is renamed or re-dated with its name intact.
// Every operation reports failure as a value; none throws.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A failed operation: the OS error code (errno values; 0 means success), the path it
// concerned and the system's text for the code.
struct OsError {
    int nCode = 0;
    std::u16string strPath;
    std::u16string strText;

    bool Failed() const { return nCode != 0; }
};

// One entry of a directory listing.
struct DirEntry {
    std::u16string strName;    // the name as listed, without directory
    bool bDirectory = false;   // the entry is a directory, or a link to one
    bool bTimeValid = false;   // the modification time could be read (links followed)
    int64_t nModSeconds = 0;   // modification time, whole seconds since 1970 UTC
    int64_t nModNanoseconds = 0;
};

// Times of one file, whole seconds since 1970 UTC, links followed.
struct FileTimes {
    int64_t nModSeconds = 0;
    int64_t nAccessSeconds = 0;
};

// Local calendar time as the C library's broken-down time holds it (tm_year is year - 1900,
// tm_mon 0..11).
struct LocalParts {
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
};

class OsLayer {
public:
    virtual ~OsLayer() = default;

    // Lists every entry of the directory except "." and ".." in the order the OS delivers
    // them, calling sink once per entry. The entry is the sink's to move from. Fails with
    // nothing delivered when the directory cannot be opened (missing, not a directory,
    // no permission); an entry whose status cannot be read is delivered with bTimeValid false.
    // Afterwards the operations on a name directly inside this directory may act on the
    // directory as it was opened for the listing, even if its path is moved meanwhile.
    virtual OsError ListDirectory(std::u16string_view dir,
                                  const std::function<void(DirEntry&)>& sink) = 0;

    // The times of an existing file (links followed). Fails when the file is gone or its
    // status cannot be read.
    virtual OsError GetFileTimes(std::u16string_view path, FileTimes& times) = 0;

    // True when anything exists under the path, a dangling link included; any failure to
    // look counts as free.
    virtual bool PathExists(std::u16string_view path) = 0;

    // Renames without ever replacing: fails with EEXIST when the target exists.
    virtual OsError RenameNoReplace(std::u16string_view from, std::u16string_view to) = 0;

    // Succeeds when the user may write the file; fails with EACCES/EROFS otherwise.
    virtual OsError CheckWritable(std::u16string_view path) = 0;

    // Sets the modification time to whole seconds, leaving the access time untouched.
    // Never opens the file.
    virtual OsError SetModificationTime(std::u16string_view path, int64_t nUtcSeconds) = 0;

    // The value of an environment variable; nullopt when it is not set.
    virtual std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name) = 0;

    // The full path of the running executable; empty when it cannot be read.
    virtual std::u16string GetExecutablePath() = 0;

    // Creates one directory level; fails when it exists or the parent is missing.
    virtual OsError CreateDirectory(std::u16string_view path) = 0;
    // Creates the directory with all missing parents; succeeds when it exists already.
    virtual OsError CreateDirectories(std::u16string_view path) = 0;

    // Reads a whole regular file into bytes. Fails with EISDIR for a directory, EINVAL for
    // anything else that is not a regular file (a FIFO would block), and EFBIG when the file
    // is larger than nMaxBytes.
    virtual OsError ReadFile(std::u16string_view path, std::string& data, size_t nMaxBytes) = 0;
    // Replaces a file with the bytes atomically: a temporary file in the same directory,
    // flushed, then renamed over the old one. On failure the old file is left whole.
    virtual OsError WriteFileAtomic(std::u16string_view path, std::string_view data) = 0;

    // The system's message text for an error code; empty when it has none.
    virtual std::u16string GetErrorText(int nCode) = 0;

    // The clock: whole seconds since 1970 UTC.
    virtual int64_t GetCurrentTime() = 0;
    // The offset east of UTC in force now, in seconds, daylight saving included.
    virtual int64_t GetUtcOffsetNow() = 0;
    // Local calendar parts of a moment, with the zone's rule for that moment.
    virtual bool ToLocalParts(int64_t nUtcSeconds, LocalParts& parts) = 0;
    // Local calendar parts to a moment, the zone deciding on daylight saving at that date
    // (mktime with tm_isdst -1). nullopt when the C library cannot convert them.
    virtual std::optional<int64_t> FromLocalParts(const LocalParts& parts) = 0;
};

// Forwards every call to another layer. Tests derive from it and override the one
// operation they want to fail.
class OsLayerWrapper : public OsLayer {
public:
    explicit OsLayerWrapper(OsLayer& target) : m_target(target) {}

    OsError ListDirectory(std::u16string_view dir,
                          const std::function<void(DirEntry&)>& sink) override
    {
        return m_target.ListDirectory(dir, sink);
    }
    OsError GetFileTimes(std::u16string_view path, FileTimes& times) override
    {
        return m_target.GetFileTimes(path, times);
    }
    bool PathExists(std::u16string_view path) override { return m_target.PathExists(path); }
    OsError RenameNoReplace(std::u16string_view from, std::u16string_view to) override
    {
        return m_target.RenameNoReplace(from, to);
    }
    OsError CheckWritable(std::u16string_view path) override { return m_target.CheckWritable(path); }
    OsError SetModificationTime(std::u16string_view path, int64_t nUtcSeconds) override
    {
        return m_target.SetModificationTime(path, nUtcSeconds);
    }
    std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name) override
    {
        return m_target.GetEnvironmentVariable(name);
    }
    std::u16string GetExecutablePath() override { return m_target.GetExecutablePath(); }
    OsError CreateDirectory(std::u16string_view path) override { return m_target.CreateDirectory(path); }
    OsError CreateDirectories(std::u16string_view path) override
    {
        return m_target.CreateDirectories(path);
    }
    OsError ReadFile(std::u16string_view path, std::string& data, size_t nMaxBytes) override
    {
        return m_target.ReadFile(path, data, nMaxBytes);
    }
    OsError WriteFileAtomic(std::u16string_view path, std::string_view data) override
    {
        return m_target.WriteFileAtomic(path, data);
    }
    std::u16string GetErrorText(int nCode) override { return m_target.GetErrorText(nCode); }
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

// The real layer of this platform.
OsLayer& SystemOsLayer();

// The layer the program uses: the system's, unless a test has put another in its place.
OsLayer& CurrentOsLayer();

// Puts a layer in place for the lifetime of this object (tests only).
class ScopedOsLayer {
public:
    explicit ScopedOsLayer(OsLayer& layer);
    ~ScopedOsLayer();
    ScopedOsLayer(const ScopedOsLayer&) = delete;
    ScopedOsLayer& operator=(const ScopedOsLayer&) = delete;

private:
    OsLayer* m_pPrevious;
};
