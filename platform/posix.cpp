// The OS layer on Linux and other POSIX systems: byte-name system calls behind UTF-16 paths.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "core/Utf16.h"
#include "platform/OsLayer.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

// strerror_r comes in two forms; whichever the C library declares, these pick the text.
[[maybe_unused]] const char* ErrorTextOf(int nResult, const char* pBuffer)
{
    return nResult == 0 ? pBuffer : nullptr;
}
[[maybe_unused]] const char* ErrorTextOf(const char* pResult, const char*)
{
    return pResult;
}

std::u16string SystemErrorText(int nCode)
{
    char buffer[256];
    buffer[0] = '\0';
    const char* pText = ErrorTextOf(strerror_r(nCode, buffer, sizeof buffer), buffer);
    return pText ? DecodeUtf8(pText) : std::u16string();
}

// The bytes of a path for a system call. False when the text holds a NUL: the call would
// see only the part before it and act on another file. A plain ASCII path, the usual case,
// is copied into bytes as it is, so a buffer that is reused costs no allocation.
bool ToPath(std::u16string_view text, std::string& bytes)
{
    // Both loops run without branches per unit, so the compiler can vectorise them.
    bool bPlain = true;  // only units 1 to 0x7F
    for (char16_t c : text) bPlain &= static_cast<char16_t>(c - 1) < 0x7F;
    if (bPlain) {
        bytes.resize(text.size());
        char* pOut = bytes.data();
        for (size_t i = 0; i < text.size(); ++i) pOut[i] = static_cast<char>(text[i]);
        return true;
    }
    if (text.find(u'\0') != std::u16string_view::npos)
        return false;
    bytes = EncodeUtf8(text);
    return true;
}

// Buffers for the paths of the calls that a job makes once per file, one set per thread.
std::string& PathBuffer()
{
    thread_local std::string buffer;
    return buffer;
}
std::string& SecondPathBuffer()
{
    thread_local std::string buffer;
    return buffer;
}

// The directory listed last stays open, and a call on a name directly inside it resolves
// the name relative to that open directory. The kernel then walks one path component
// instead of the whole path, which is most of what a job costs per file beyond the call
// itself; and every call of a job acts on the very directory the job listed, even if
// something renames that path in the meantime. One per thread, like the path buffers.
class ListedDirectory {
public:
    ~ListedDirectory() { Forget(); }

    // Keeps a descriptor of the listed directory (path as given to the listing).
    void Remember(const std::string& path, int fd)
    {
        Forget();
        m_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (m_fd >= 0)
            m_path = path;
    }

    // The directory descriptor and the name to use for a path: the listed directory and the
    // last component when the path is "<listed>/<name>" with no further separator, else the
    // working directory and the path itself.
    std::pair<int, const char*> Resolve(const std::string& path) const
    {
        const size_t nDir = m_path.size();
        if (m_fd >= 0 && path.size() > nDir + 1 && path[nDir] == '/' &&
            path.compare(0, nDir, m_path) == 0 &&
            path.find('/', nDir + 1) == std::string::npos)
            return {m_fd, path.c_str() + nDir + 1};
        return {AT_FDCWD, path.c_str()};
    }

private:
    void Forget()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
        m_path.clear();
    }

    std::string m_path;
    int m_fd = -1;
};

ListedDirectory& LastListed()
{
    thread_local ListedDirectory listed;
    return listed;
}

OsError MakeError(int nCode, std::u16string_view path)
{
    return OsError{nCode, std::u16string(path), SystemErrorText(nCode)};
}

OsError MakeErrorBytes(int nCode, const std::string& path)
{
    return OsError{nCode, DecodeUtf8(path), SystemErrorText(nCode)};
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

class PosixOsLayer final : public OsLayer {
public:
    PosixOsLayer()
    {
        // While TZ is unset, glibc's localtime_r and mktime check /etc/localtime again (a
        // stat) on every call, which dominates converting many file times. Naming the file
        // explicitly makes the zone load once; an existing TZ is left as it is.
        if (!std::getenv("TZ"))
            setenv("TZ", ":/etc/localtime", 0);
        tzset();
    }

    OsError ListDirectory(std::u16string_view dir,
                          const std::function<void(DirEntry&)>& sink) override
    {
        std::string dirBytes;
        if (!ToPath(dir, dirBytes))
            return MakeError(EINVAL, dir);
        DIR* pDir = opendir(dirBytes.c_str());
        if (!pDir)
            return MakeError(errno, dir);
        const int fd = dirfd(pDir);
        OsError result;
        for (;;) {
            errno = 0;
            const dirent* pEntry = readdir(pDir);
            if (!pEntry) {
                // A read error ends the listing early; what was delivered stays delivered.
                if (errno != 0)
                    result = MakeError(errno, dir);
                break;
            }
            const char* pName = pEntry->d_name;
            if (pName[0] == '.' && (pName[1] == '\0' || (pName[1] == '.' && pName[2] == '\0')))
                continue;

            DirEntry entry;
            // A real directory needs no status: its time is never used. Links and unknown
            // types are looked at through stat, so a link to a directory counts as one.
            if (pEntry->d_type == DT_DIR) {
                entry.bDirectory = true;
            } else {
                struct stat st;
                if (fstatat(fd, pName, &st, 0) == 0) {
                    entry.bDirectory = S_ISDIR(st.st_mode);
                    entry.bTimeValid = true;
                    entry.nModSeconds = st.st_mtim.tv_sec;
                    entry.nModNanoseconds = st.st_mtim.tv_nsec;
                } else if (fstatat(fd, pName, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
                    // Removed between readdir and stat: no longer an entry of the directory.
                    continue;
                }
                // Otherwise a dangling link or an entry we may not look at: listed, time unknown.
            }
            entry.strName = DecodeUtf8(pName);
            sink(entry);
        }
        LastListed().Remember(dirBytes, fd);
        closedir(pDir);
        return result;
    }

    OsError GetFileTimes(std::u16string_view path, FileTimes& times) override
    {
        std::string& bytes = PathBuffer();
        if (!ToPath(path, bytes))
            return MakeError(EINVAL, path);
        struct stat st;
        const auto [fd, pName] = LastListed().Resolve(bytes);
        if (fstatat(fd, pName, &st, 0) != 0)
            return MakeError(errno, path);
        times.nModSeconds = st.st_mtim.tv_sec;
        times.nAccessSeconds = st.st_atim.tv_sec;
        return {};
    }

    bool PathExists(std::u16string_view path) override
    {
        std::string& bytes = PathBuffer();
        struct stat st;
        if (!ToPath(path, bytes))
            return false;
        const auto [fd, pName] = LastListed().Resolve(bytes);
        return fstatat(fd, pName, &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

    OsError RenameNoReplace(std::u16string_view from, std::u16string_view to) override
    {
        std::string& fromBytes = PathBuffer();
        std::string& toBytes = SecondPathBuffer();
        if (!ToPath(from, fromBytes))
            return MakeError(EINVAL, from);
        if (!ToPath(to, toBytes))
            return MakeError(EINVAL, to);
        const auto [fromFd, pFrom] = LastListed().Resolve(fromBytes);
        const auto [toFd, pTo] = LastListed().Resolve(toBytes);
        // Called through syscall so it works whether or not the C library has the wrapper.
        if (syscall(SYS_renameat2, fromFd, pFrom, toFd, pTo, RENAME_NOREPLACE) == 0)
            return {};
        const int nError = errno;
        if (nError != EINVAL && nError != ENOSYS)
            return MakeError(nError, nError == EEXIST ? to : from);

        // The kernel or the file system refuses the flag. A hard link also fails when the
        // target exists, so link + unlink still never replaces anything. A plain rename would.
        if (linkat(fromFd, pFrom, toFd, pTo, 0) != 0) {
            const int nLinkError = errno;
            return MakeError(nLinkError, nLinkError == EEXIST ? to : from);
        }
        if (unlinkat(fromFd, pFrom, 0) != 0) {
            const int nUnlinkError = errno;
            unlinkat(toFd, pTo, 0);  // leave the file under its old name only
            return MakeError(nUnlinkError, from);
        }
        return {};
    }

    OsError CheckWritable(std::u16string_view path) override
    {
        // The effective ids decide, as they do when the time is actually set.
        std::string& bytes = PathBuffer();
        if (!ToPath(path, bytes))
            return MakeError(EINVAL, path);
        const auto [fd, pName] = LastListed().Resolve(bytes);
        if (faccessat(fd, pName, W_OK, AT_EACCESS) != 0)
            return MakeError(errno, path);
        return {};
    }

    OsError SetModificationTime(std::u16string_view path, int64_t nUtcSeconds) override
    {
        timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(nUtcSeconds);
        times[1].tv_nsec = 0;
        // By name, never through a descriptor of the file: opening a FIFO would block.
        std::string& bytes = PathBuffer();
        if (!ToPath(path, bytes))
            return MakeError(EINVAL, path);
        const auto [fd, pName] = LastListed().Resolve(bytes);
        if (utimensat(fd, pName, times, 0) != 0)
            return MakeError(errno, path);
        return {};
    }

    std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name) override
    {
        std::string bytes;
        if (!ToPath(name, bytes))
            return std::nullopt;
        const char* pValue = std::getenv(bytes.c_str());
        if (!pValue)
            return std::nullopt;
        return DecodeUtf8(pValue);
    }

    std::u16string GetExecutablePath() override
    {
        std::string buffer(256, '\0');
        for (;;) {
            ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (n < 0)
                return {};
            // readlink truncates silently; a full buffer may mean the path was cut.
            if (static_cast<size_t>(n) < buffer.size()) {
                buffer.resize(static_cast<size_t>(n));
                return DecodeUtf8(buffer);
            }
            if (buffer.size() >= 65536)
                return {};
            buffer.resize(buffer.size() * 2);
        }
    }

    OsError CreateDirectory(std::u16string_view path) override
    {
        std::string bytes;
        if (!ToPath(path, bytes))
            return MakeError(EINVAL, path);
        if (mkdir(bytes.c_str(), 0755) != 0)
            return MakeError(errno, path);
        return {};
    }

    OsError CreateDirectories(std::u16string_view path) override
    {
        std::string bytes;
        if (!ToPath(path, bytes))
            return MakeError(EINVAL, path);
        if (bytes.empty())
            return MakeError(ENOENT, path);
        // Every prefix that ends before a separator, then the whole path.
        for (size_t nEnd = 1; nEnd <= bytes.size(); ++nEnd) {
            if (nEnd < bytes.size() && bytes[nEnd] != '/')
                continue;
            if (bytes[nEnd - 1] == '/')
                continue;  // a doubled or trailing separator
            const std::string part = bytes.substr(0, nEnd);
            if (mkdir(part.c_str(), 0755) == 0)
                continue;
            const int nError = errno;
            struct stat st;
            if (nError == EEXIST && stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            return MakeErrorBytes(nError == EEXIST ? ENOTDIR : nError, part);
        }
        return {};
    }

    OsError ReadFile(std::u16string_view path, std::string& data, size_t nMaxBytes) override
    {
        std::string bytes;
        if (!ToPath(path, bytes))
            return MakeError(EINVAL, path);
        // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
        const int fd = open(bytes.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return MakeError(errno, path);
        std::string result;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            const int nError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            close(fd);
            return MakeError(nError, path);
        }
        if (static_cast<uint64_t>(st.st_size) > nMaxBytes) {
            close(fd);
            return MakeError(EFBIG, path);
        }
        result.reserve(static_cast<size_t>(st.st_size));
        char buffer[65536];
        for (;;) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                const int nError = errno;
                close(fd);
                return MakeError(nError, path);
            }
            if (n == 0)
                break;
            // The file may have grown since fstat.
            if (result.size() + static_cast<size_t>(n) > nMaxBytes) {
                close(fd);
                return MakeError(EFBIG, path);
            }
            result.append(buffer, static_cast<size_t>(n));
        }
        close(fd);
        data = std::move(result);
        return {};
    }

    OsError WriteFileAtomic(std::u16string_view path, std::string_view data) override
    {
        std::string target;
        if (!ToPath(path, target))
            return MakeError(EINVAL, path);
        std::string temp = target + ".XXXXXX";
        const int fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            return MakeError(errno, path);

        // mkostemp creates the file private (0600); an existing file keeps its permissions.
        struct stat st;
        if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            fchmod(fd, st.st_mode & 07777);

        int nError = 0;
        if (!WriteAll(fd, data) || fsync(fd) != 0)
            nError = errno;
        if (close(fd) != 0 && nError == 0)
            nError = errno;
        // The one plain rename of the program: replacing our own file is the point here.
        if (nError == 0 && rename(temp.c_str(), target.c_str()) != 0)
            nError = errno;
        if (nError != 0) {
            unlink(temp.c_str());
            return MakeError(nError, path);
        }

        // Make the new directory entry itself durable; a failure here loses nothing.
        const size_t nSlash = target.rfind('/');
        const std::string dirBytes = nSlash == std::string::npos ? std::string(".")
                                     : nSlash == 0               ? std::string("/")
                                                                 : target.substr(0, nSlash);
        const int dirFd = open(dirBytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            fsync(dirFd);
            close(dirFd);
        }
        return {};
    }

    std::u16string GetErrorText(int nCode) override { return SystemErrorText(nCode); }

    int64_t GetCurrentTime() override { return static_cast<int64_t>(time(nullptr)); }

    int64_t GetUtcOffsetNow() override
    {
        const time_t now = time(nullptr);
        std::tm parts{};
        if (!localtime_r(&now, &parts))
            return 0;
        return parts.tm_gmtoff;
    }

    bool ToLocalParts(int64_t nUtcSeconds, LocalParts& parts) override
    {
        const time_t moment = static_cast<time_t>(nUtcSeconds);
        std::tm t{};
        if (!localtime_r(&moment, &t))
            return false;
        parts.nYear = t.tm_year;
        parts.nMonth = t.tm_mon;
        parts.nDay = t.tm_mday;
        parts.nHour = t.tm_hour;
        parts.nMinute = t.tm_min;
        parts.nSecond = t.tm_sec;
        return true;
    }

    std::optional<int64_t> FromLocalParts(const LocalParts& parts) override
    {
        std::tm t{};
        t.tm_year = parts.nYear;
        t.tm_mon = parts.nMonth;
        t.tm_mday = parts.nDay;
        t.tm_hour = parts.nHour;
        t.tm_min = parts.nMinute;
        t.tm_sec = parts.nSecond;
        t.tm_isdst = -1;
        const time_t result = mktime(&t);
        // -1 is also the moment one second before 1970, which no caller accepts anyway.
        if (result == static_cast<time_t>(-1))
            return std::nullopt;
        return static_cast<int64_t>(result);
    }
};

}  // namespace

OsLayer& SystemOsLayer()
{
    static PosixOsLayer layer;
    return layer;
}
