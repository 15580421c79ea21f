// The OS layer on Linux and other POSIX systems: byte-name system calls behind UTF-16 paths.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <ctime>
#include <memory_resource>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "codec/Utf16.h"
#include "platform/LinkRename.h"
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

// German texts of the errors a job meets, so that messages read in German also where the
// system has no German locale installed (strerror would answer in English). Codes missing
// here fall back to the system's own text.
const char16_t* GermanErrorText(int nCode)
{
    switch (nCode) {
        case EACCES:
            return u"Keine Berechtigung";
        case EPERM:
            return u"Vorgang nicht zulässig";
        case ENOENT:
            return u"Datei oder Verzeichnis nicht gefunden";
        case EEXIST:
            return u"Die Datei existiert bereits";
        case EROFS:
            return u"Das Dateisystem ist nur lesbar";
        case ENAMETOOLONG:
            return u"Der Dateiname ist zu lang";
        case EXDEV:
            return u"Verschieben auf ein anderes Dateisystem nicht möglich";
        case EBUSY:
            return u"Gerät oder Ressource belegt";
        case ETXTBSY:
            return u"Die Datei wird gerade von einem Programm benutzt";
        case ENOSPC:
            return u"Kein Platz mehr auf dem Gerät";
        case EDQUOT:
            return u"Speicherplatzkontingent überschritten";
        case EIO:
            return u"Ein-/Ausgabefehler";
        case EINVAL:
            return u"Ungültiges Argument";
        case ENOTDIR:
            return u"Kein Verzeichnis";
        case EISDIR:
            return u"Ist ein Verzeichnis";
        case ELOOP:
            return u"Zu viele Ebenen symbolischer Verknüpfungen";
        case EMLINK:
            return u"Zu viele Verknüpfungen";
        case ENOTEMPTY:
            return u"Das Verzeichnis ist nicht leer";
        case ENOTSUP:
            return u"Der Vorgang wird nicht unterstützt";
        case ENOSYS:
            return u"Funktion nicht verfügbar";
        case EMFILE:
            return u"Zu viele offene Dateien";
        case ENFILE:
            return u"Zu viele offene Dateien im System";
        case ENOMEM:
            return u"Nicht genügend Speicher";
        case ESTALE:
            return u"Veralteter Verweis auf eine Netzwerkdatei";
        case EFBIG:
            return u"Die Datei ist zu groß";
        case EAGAIN:
            return u"Die Ressource ist vorübergehend nicht verfügbar";
        case EINTR:
            return u"Unterbrochener Systemaufruf";
        case EBADF:
            return u"Ungültiger Dateideskriptor";
        case ENXIO:
            return u"Gerät oder Adresse nicht vorhanden";
        case ENODEV:
            return u"Gerät nicht vorhanden";
        case ETIMEDOUT:
            return u"Zeitüberschreitung";
        case ENOTCONN:
            return u"Keine Verbindung";
        default:
            return nullptr;
    }
}

std::u16string SystemErrorText(int nCode)
{
    if (const char16_t* pGerman = GermanErrorText(nCode))
        return pGerman;
    char buffer[256];
    buffer[0] = '\0';
    const char* pText = ErrorTextOf(strerror_r(nCode, buffer, sizeof buffer), buffer);
    return pText ? DecodeUtf8(pText) : std::u16string();
}

// Copies text into bytes when it is plain ASCII without NUL (and, for a name, without a
// separator), the usual case; false otherwise. Several units at a time: the conversion runs
// twice per file in a set-date run and took about a fifth of its instructions unit by unit.
bool CopyPlainAscii(std::u16string_view text, std::string& bytes, bool bName)
{
    const size_t n = text.size();
    bytes.resize(n);
    char* pOut = bytes.data();
    const char16_t* p = text.data();
    size_t i = 0;
#if defined(__SSE2__)
    // Eight units at once: a unit above ASCII, a NUL or a separator refuses the fast way.
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i slash = _mm_set1_epi16(bName ? u'/' : 0);
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i bad = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(units, zero), _mm_cmpeq_epi16(units, slash)),
            _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(units, high), zero),
                          _mm_set1_epi16(-1)));
        if (_mm_movemask_epi8(bad) != 0)
            return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut + i), _mm_packus_epi16(units, units));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0001000100010001u, kTops = 0x8000800080008000u;
        constexpr uint64_t kSlashes = 0x002F002F002F002Fu;
        for (; i + 4 <= n; i += 4) {
            uint64_t w;
            std::memcpy(&w, p + i, sizeof w);
            // Units above ASCII, or a unit that is 0 (the usual test for a zero lane, exact
            // where no unit is above ASCII), or a separator.
            uint64_t nBad = (w & 0xFF80FF80FF80FF80u) | ((w - kOnes) & ~w & kTops);
            if (bName) {
                const uint64_t x = w ^ kSlashes;
                nBad |= (x - kOnes) & ~x & kTops;
            }
            if (nBad != 0)
                return false;
            const uint32_t packed = static_cast<uint32_t>((w & 0xFF) | ((w >> 8) & 0xFF00) |
                                                          ((w >> 16) & 0xFF0000) |
                                                          ((w >> 24) & 0xFF000000));
            std::memcpy(pOut + i, &packed, sizeof packed);
        }
    }
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c == 0 || c >= 0x80 || (bName && c == u'/'))
            return false;
        pOut[i] = static_cast<char>(c);
    }
    return true;
}

// The bytes of a path for a system call. False when the text holds a NUL: the call would
// see only the part before it and act on another file.
bool ToPath(std::u16string_view text, std::string& bytes)
{
    if (CopyPlainAscii(text, bytes, false))
        return true;
    if (text.find(u'\0') != std::u16string_view::npos)
        return false;
    bytes = EncodeUtf8(text);
    return true;
}

// The bytes of a name inside an open directory. False when the name could reach outside it
// (a separator) or would be cut short (a NUL).
bool ToName(std::u16string_view name, std::string& bytes)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    if (CopyPlainAscii(name, bytes, true))
        return true;
    if (name.find(u'/') != std::u16string_view::npos)
        return false;
    return ToPath(name, bytes);
}

// Buffers for the names of the calls that a job makes once per file, one set per thread.
std::string& NameBuffer()
{
    thread_local std::string buffer;
    return buffer;
}
std::string& SecondNameBuffer()
{
    thread_local std::string buffer;
    return buffer;
}

// The bytes of a name (ToName), kept for the next call on the same name in this thread: the
// set-date job reads a file's status and then writes its time, and the second conversion was
// a twentieth of that run's own instructions. Null when ToName refuses the name.
const char* RememberedName(std::u16string_view name)
{
    thread_local std::u16string lastName;
    thread_local std::string lastBytes;
    thread_local bool bLastOk = false;
    // Compared as bytes: char_traits<char16_t> compares unit by unit.
    if (!name.empty() && name.size() == lastName.size() &&
        std::memcmp(name.data(), lastName.data(), 2 * name.size()) == 0)
        return bLastOk ? lastBytes.c_str() : nullptr;
    lastName.assign(name);
    bLastOk = ToName(name, lastBytes);
    return bLastOk ? lastBytes.c_str() : nullptr;
}

OsErrorKind KindOf(int nCode)
{
    switch (nCode) {
        case 0:
            return OsErrorKind::none;
        case EEXIST:
        case ENOTEMPTY:
            return OsErrorKind::exists;
        case EACCES:
        case EPERM:
        case EROFS:
            return OsErrorKind::accessDenied;
        case ETXTBSY:
        case EBUSY:
            return OsErrorKind::sharingViolation;
        case ENOENT:
        case ELOOP:
            return OsErrorKind::gone;
        case ENOTDIR:
            return OsErrorKind::notDirectory;
        case ENAMETOOLONG:
            return OsErrorKind::nameTooLong;
        case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
        case EOPNOTSUPP:
#endif
        case ENOSYS:
            return OsErrorKind::notSupported;
        case EINVAL:
        case EISDIR:
        case EFBIG:
            return OsErrorKind::invalidArgument;
        default:
            return OsErrorKind::other;
    }
}

// The errno that stands for a kind where the program decides on a failure itself.
int CodeOf(OsErrorKind kind)
{
    switch (kind) {
        case OsErrorKind::none:
            return 0;
        case OsErrorKind::exists:
            return EEXIST;
        case OsErrorKind::accessDenied:
            return EACCES;
        case OsErrorKind::sharingViolation:
            return ETXTBSY;
        case OsErrorKind::gone:
            return ENOENT;
        case OsErrorKind::notDirectory:
            return ENOTDIR;
        case OsErrorKind::invalidName:
            return EINVAL;
        case OsErrorKind::nameTooLong:
            return ENAMETOOLONG;
        case OsErrorKind::notSupported:
            return ENOTSUP;
        case OsErrorKind::invalidArgument:
            return EINVAL;
        case OsErrorKind::other:
            break;
    }
    return EIO;
}

// Stands for EINVAL where the layer itself refuses a name or path that the system would
// misread (a NUL would cut it short, a separator would leave the directory): an invalid name.
constexpr int kInvalidName = -1;

OsError MakeError(int nCode, std::u16string_view path)
{
    if (nCode == kInvalidName)
        return OsError{OsErrorKind::invalidName, EINVAL, std::u16string(path),
                       SystemErrorText(EINVAL)};
    return OsError{KindOf(nCode), nCode, std::u16string(path), SystemErrorText(nCode)};
}

OsError MakeErrorBytes(int nCode, const std::string& path)
{
    return MakeError(nCode, DecodeUtf8(path));
}

// An error of a call on a name inside an open directory: the path it concerned in full.
OsError MakeNameError(int nCode, const DirHandle& dir, std::u16string_view name)
{
    std::u16string path = dir.strPath;
    path += u'/';
    path += name;
    return MakeError(nCode, path);
}

// The two names of a call that takes two, in NameBuffer and SecondNameBuffer; the error for
// the first that no call could take.
OsError ToNames(const DirHandle& dir, std::u16string_view from, std::u16string_view to)
{
    if (!ToName(from, NameBuffer()))
        return MakeNameError(kInvalidName, dir, from);
    if (!ToName(to, SecondNameBuffer()))
        return MakeNameError(kInvalidName, dir, to);
    return {};
}

int Fd(const DirHandle& dir)
{
    return static_cast<int>(dir.nNative);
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

// Opens a regular file for reading, with its status; 0 or the error number (a directory, a
// FIFO or a device is refused without blocking).
int OpenRegularFile(std::u16string_view path, int& fd, struct stat& st)
{
    std::string bytes;
    if (!ToPath(path, bytes))
        return kInvalidName;
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
    fd = open(bytes.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int nError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        fd = -1;
        return nError;
    }
    return 0;
}

// Writes zeros into the file from nFrom to nTo (its end), the way write does: the blocks are
// the file's (or a full disk says so here), and holding data already, they take records later
// without a change to the file's layout.
int WriteZeros(int fd, uint64_t nFrom, uint64_t nTo)
{
    static const char zeros[1 << 16] = {};
    while (nFrom < nTo) {
        const size_t nPart = static_cast<size_t>(std::min<uint64_t>(sizeof zeros, nTo - nFrom));
        const ssize_t n = pwrite(fd, zeros, nPart, static_cast<off_t>(nFrom));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        nFrom += static_cast<uint64_t>(n);
    }
    return 0;
}

// A descriptor of its own for the directory open as fd (the very directory, wherever its path
// leads now), for the calls of a second thread; -1 when none can be had.
int OpenSameDirectory(int fd)
{
    return openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Maps the next window of an append file, one that holds at least nNeeded bytes from its end.
// Returns 0 or the error number.
//
// The window's part beyond the file's end is filled with zeros by writing them, not reserved
// with fallocate: reserved blocks are "unwritten" on ext4 and XFS, and the first record copied
// into one changes the file's layout, a change that makes the flush at the end of a run wait
// for the file system's journal to commit everything else the run changed, the times or names
// of all its files. Written zeros are committed by the flush when the run starts; the records
// copied over them later are data only, which the run's last flush writes on its own. Measured
// with a set-date run over 10,000 files: that flush 1.5-2 ms instead of 3-4 ms, the whole run
// 1.26-1.29 times its plain loop instead of 1.34-1.37; over 100,000 files 1.16 instead of 1.32.
int MoveWindow(AppendFile& file, size_t nNeeded)
{
    constexpr uint64_t kWindow = uint64_t{1} << 20;
    const uint64_t nPage = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    if (file.pWindow) {
        munmap(file.pWindow, file.nWindowSize);
        file.pWindow = nullptr;
        // The records of the window just filled go to the disk now, without waiting for them:
        // the flush at the end of a run then writes the last window only. Over 100,000
        // renames that flush took 4.4-6.2 ms instead of 8.2-14.5 ms, and records older than
        // the file system's commit interval are on the disk during the run already.
        sync_file_range(static_cast<int>(file.nNative), static_cast<off_t>(file.nWindowStart),
                        static_cast<off_t>(file.nWindowSize), SYNC_FILE_RANGE_WRITE);
    }
    const uint64_t nStart = file.nSize / nPage * nPage;
    const uint64_t nSize =
        std::max<uint64_t>(kWindow, (file.nSize - nStart + nNeeded + nPage - 1) / nPage * nPage);
    const int fd = static_cast<int>(file.nNative);
    struct stat st;
    if (fstat(fd, &st) != 0)
        return errno;
    if (const uint64_t nEnd = static_cast<uint64_t>(st.st_size); nEnd < nStart + nSize) {
        if (const int nError = WriteZeros(fd, nEnd, nStart + nSize); nError != 0)
            return nError;
    }
    void* pWindow =
        mmap(nullptr, nSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(nStart));
    if (pWindow == MAP_FAILED)
        return errno;
    file.pWindow = pWindow;
    file.nWindowStart = nStart;
    file.nWindowSize = nSize;
    return 0;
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

    PlatformTraits Traits() override { return PlatformTraits{kPosixPaths, true, false, true}; }

    OsError OpenDirectory(std::u16string_view dir, DirHandle& handle) override
    {
        CloseDirectory(handle);
        std::string dirBytes;
        if (!ToPath(dir, dirBytes))
            return MakeError(kInvalidName, dir);
        // O_DIRECTORY: a file or a FIFO is refused without being opened for real.
        const int fd = open(dirBytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return MakeError(errno, dir);
        handle.strPath = dir;
        handle.nNative = fd;
        return {};
    }

    void CloseDirectory(DirHandle& handle) override
    {
        if (handle.IsOpen())
            close(Fd(handle));
        handle.nNative = -1;
    }

    OsError ListDirectory(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        return List(dir, sink, false);
    }

    OsError ListNames(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        return List(dir, sink, true);
    }

    bool ReadsStatusOnAnyThread() override { return true; }

    bool OpenDirectoryAgain(const DirHandle& dir, DirHandle& handle) override
    {
        CloseDirectory(handle);
        if (!dir.IsOpen())
            return false;
        const int fd = OpenSameDirectory(Fd(dir));
        if (fd < 0)
            return false;
        handle.strPath = dir.strPath;
        handle.nNative = fd;
        return true;
    }
    bool StartsJournalOnAnyThread() override { return true; }

    OsError ReadStatus(const DirHandle& dir, std::u16string_view name, DirEntry& entry) override
    {
        entry.bNameOnly = false;
        entry.bTimeValid = false;
        entry.bReadOnly = false;
        int nError = kInvalidName;
        struct stat st;
        if (const char* pName = RememberedName(name)) {
            if (fstatat(Fd(dir), pName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.bLink = S_ISLNK(st.st_mode);
                entry.bDirectory = S_ISDIR(st.st_mode);
                FillStatus(st, entry);
                return {};
            }
            nError = errno;
        }
        entry.nTimeError = nError;
        return MakeNameError(nError, dir, name);
    }

    // The calls on a name resolve it relative to the open directory: the kernel walks one
    // path component instead of the whole path, which is most of what a job costs per file
    // beyond the call itself, and every call of a pass acts on the very directory it listed,
    // even if something renames that path in the meantime.

    bool NameExists(const DirHandle& dir, std::u16string_view name) override
    {
        std::string& bytes = NameBuffer();
        struct stat st;
        if (!dir.IsOpen() || !ToName(name, bytes))
            return false;
        return fstatat(Fd(dir), bytes.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

    OsError RenameNoReplace(const DirHandle& dir, std::u16string_view from,
                            std::u16string_view to) override
    {
        if (OsError error = ToNames(dir, from, to); error.Failed())
            return error;
        const std::string& fromBytes = NameBuffer();
        const std::string& toBytes = SecondNameBuffer();
        const int fd = Fd(dir);
        // Called through syscall so it works whether or not the C library has the wrapper.
        if (syscall(SYS_renameat2, fd, fromBytes.c_str(), fd, toBytes.c_str(), RENAME_NOREPLACE) ==
            0)
            return {};
        const int nError = errno;
        if (nError != EINVAL && nError != ENOSYS)
            return MakeNameError(nError, dir, nError == EEXIST ? to : from);

        // The kernel or the file system refuses the flag. A hard link also fails when the
        // target exists, so link + unlink still never replaces anything. A plain rename would.
        return RenameByLinkAndUnlink(*this, dir, from, to);
    }

    OsError LinkName(const DirHandle& dir, std::u16string_view from,
                     std::u16string_view to) override
    {
        if (OsError error = ToNames(dir, from, to); error.Failed())
            return error;
        const int fd = Fd(dir);
        if (linkat(fd, NameBuffer().c_str(), fd, SecondNameBuffer().c_str(), 0) != 0) {
            const int nError = errno;
            return MakeNameError(nError, dir, nError == EEXIST ? to : from);
        }
        return {};
    }

    OsError CheckWritable(const DirHandle& dir, std::u16string_view name) override
    {
        // The effective ids decide, as they do when the time is actually set.
        std::string& bytes = NameBuffer();
        if (!ToName(name, bytes))
            return MakeNameError(kInvalidName, dir, name);
        if (faccessat(Fd(dir), bytes.c_str(), W_OK, AT_EACCESS) != 0)
            return MakeNameError(errno, dir, name);
        return {};
    }

    OsError SetModificationTime(const DirHandle& dir, std::u16string_view name,
                                int64_t nUtcSeconds) override
    {
        timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(nUtcSeconds);
        times[1].tv_nsec = 0;
        // By name, never through a descriptor of the file: opening a FIFO would block. A
        // symbolic link is never followed: its own time changes, never that of a file it
        // points to, which may lie anywhere (the job refuses links before; this holds also
        // for one put in a file's place since the listing).
        const char* pName = RememberedName(name);
        if (!pName)
            return MakeNameError(kInvalidName, dir, name);
        if (utimensat(Fd(dir), pName, times, AT_SYMLINK_NOFOLLOW) != 0)
            return MakeNameError(errno, dir, name);
        return {};
    }

    OsError GetFileTimes(std::u16string_view path, FileTimes& times) override
    {
        std::string bytes;
        if (!ToPath(path, bytes))
            return MakeError(kInvalidName, path);
        struct stat st;
        if (stat(bytes.c_str(), &st) != 0)
            return MakeError(errno, path);
        times.nModSeconds = st.st_mtim.tv_sec;
        times.nAccessSeconds = st.st_atim.tv_sec;
        return {};
    }

    bool PathExists(std::u16string_view path) override
    {
        std::string bytes;
        struct stat st;
        if (!ToPath(path, bytes))
            return false;
        return lstat(bytes.c_str(), &st) == 0;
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
            return MakeError(kInvalidName, path);
        if (mkdir(bytes.c_str(), 0755) != 0)
            return MakeError(errno, path);
        return {};
    }

    OsError CreateDirectories(std::u16string_view path) override
    {
        std::string bytes;
        if (!ToPath(path, bytes))
            return MakeError(kInvalidName, path);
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
        int fd = -1;
        struct stat st;
        if (const int nError = OpenRegularFile(path, fd, st); nError != 0)
            return MakeError(nError, path);
        std::string result;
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

    OsError ReadFileTail(std::u16string_view path, size_t nBytes, std::string& data,
                         uint64_t& nSize) override
    {
        int fd = -1;
        struct stat st;
        if (const int nError = OpenRegularFile(path, fd, st); nError != 0)
            return MakeError(nError, path);
        nSize = static_cast<uint64_t>(st.st_size);
        const size_t nWanted = static_cast<size_t>(std::min<uint64_t>(nBytes, nSize));
        std::string result(nWanted, '\0');
        size_t nDone = 0;
        while (nDone < nWanted) {
            const ssize_t n = pread(fd, result.data() + nDone, nWanted - nDone,
                                    static_cast<off_t>(nSize - nWanted + nDone));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Shorter than fstat said: the file was cut meanwhile.
                const int nError = n < 0 ? errno : EINVAL;
                close(fd);
                return MakeError(nError, path);
            }
            nDone += static_cast<size_t>(n);
        }
        close(fd);
        data = std::move(result);
        return {};
    }

    OsError WriteFileAtomic(std::u16string_view path, std::string_view data) override
    {
        std::string target;
        if (!ToPath(path, target))
            return MakeError(kInvalidName, path);
        // A settings file that is a symbolic link (kept with other dotfiles, say) is written
        // where the link points; replacing the link with a plain file would cut it off.
        struct stat linkStat;
        if (lstat(target.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
            char* pResolved = realpath(target.c_str(), nullptr);
            if (!pResolved)
                return MakeError(errno, path);
            target = pResolved;
            std::free(pResolved);
        }
        // A settings file the user has made read-only is left alone, as on Windows; the
        // directory's permission alone would let the rename below replace it.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
            return MakeError(EACCES, path);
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

    // The journal's appends go into a shared mapping of the file: a byte copied there is in
    // the page cache, and so in the file, whatever happens to the process afterwards, at the
    // cost of a copy instead of a system call per record. The file grows by whole windows,
    // filled with written zeros beforehand (MoveWindow) so that a full disk is an error here
    // rather than a bus error at the copy; the zeros past the last record are cut off on
    // closing, and a reader stops at them after a kill.
    OsError CreateAppendFile(std::u16string_view path, AppendFile& file) override
    {
        CloseAppendFile(file);
        std::string bytes;
        if (!ToPath(path, bytes))
            return MakeError(kInvalidName, path);
        const int fd =
            open(bytes.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return MakeError(errno, path);
        file = AppendFile{};
        file.strPath = path;
        file.nNative = fd;
        return {};
    }

    OsError AppendToFile(AppendFile& file, std::string_view data) override
    {
        if (!file.IsOpen())
            return MakeError(EBADF, file.strPath);
        while (!data.empty()) {
            if (!file.pWindow || file.nSize >= file.nWindowStart + file.nWindowSize) {
                if (const int nError = MoveWindow(file, data.size()); nError != 0)
                    return MakeError(nError, file.strPath);
            }
            const uint64_t nOffset = file.nSize - file.nWindowStart;
            const size_t nPart =
                static_cast<size_t>(std::min<uint64_t>(data.size(), file.nWindowSize - nOffset));
            std::memcpy(static_cast<char*>(file.pWindow) + nOffset, data.data(), nPart);
            file.nSize += nPart;
            data.remove_prefix(nPart);
        }
        return {};
    }

    OsError FlushFile(AppendFile& file) override
    {
        if (!file.IsOpen())
            return MakeError(EBADF, file.strPath);
        // The records copied into the mapping are the file's pages like written ones: one
        // fdatasync writes them and whatever is needed to read them back (its size, its
        // blocks), not the file's own times, which would make it wait for the file system's
        // journal to commit every other change of the run. The window is unmapped first (the
        // next append maps it again): writing back pages still mapped makes the kernel take
        // them out of write in every mapping, with a flush of the other processor's TLB. The
        // last flush of a set-date run over 10,000 files took 1.2-1.4 ms so, 1.8-2.0 ms before.
        if (file.pWindow) {
            munmap(file.pWindow, file.nWindowSize);
            file.pWindow = nullptr;
        }
        if (fdatasync(static_cast<int>(file.nNative)) != 0)
            return MakeError(errno, file.strPath);
        return {};
    }

    OsError CloseAppendFile(AppendFile& file) override
    {
        if (!file.IsOpen())
            return {};
        const int fd = static_cast<int>(file.nNative);
        if (file.pWindow)
            munmap(file.pWindow, file.nWindowSize);
        int nError = 0;
        if (ftruncate(fd, static_cast<off_t>(file.nSize)) != 0)
            nError = errno;
        if (close(fd) != 0 && nError == 0)
            nError = errno;
        const std::u16string strPath = std::move(file.strPath);
        file = AppendFile{};
        return nError == 0 ? OsError{} : MakeError(nError, strPath);
    }

    OsError GetAbsolutePath(std::u16string_view path, std::u16string& absolute) override
    {
        if (!path.empty() && path.front() == u'/') {
            absolute = path;
            return {};
        }
        char* pCwd = getcwd(nullptr, 0);
        if (!pCwd)
            return MakeError(errno, path);
        absolute = DecodeUtf8(pCwd);
        std::free(pCwd);
        if (absolute.empty() || absolute.back() != u'/')
            absolute += u'/';
        absolute += path;
        return {};
    }

    OsError RemoveFile(std::u16string_view path) override
    {
        std::string bytes;
        if (!ToPath(path, bytes))
            return MakeError(kInvalidName, path);
        if (unlink(bytes.c_str()) != 0)
            return MakeError(errno, path);
        return {};
    }

    OsError GetFileIdentity(const DirHandle& dir, std::u16string_view name,
                            FileIdentity& identity) override
    {
        std::string& bytes = NameBuffer();
        if (!ToName(name, bytes))
            return MakeNameError(kInvalidName, dir, name);
        struct stat st;
        if (fstatat(Fd(dir), bytes.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return MakeNameError(errno, dir, name);
        identity.nVolume = static_cast<uint64_t>(st.st_dev);
        identity.nFile = static_cast<uint64_t>(st.st_ino);
        return {};
    }

    OsError RemoveName(const DirHandle& dir, std::u16string_view name) override
    {
        std::string& bytes = NameBuffer();
        if (!ToName(name, bytes))
            return MakeNameError(kInvalidName, dir, name);
        if (unlinkat(Fd(dir), bytes.c_str(), 0) != 0)
            return MakeNameError(errno, dir, name);
        return {};
    }

    OsError ErrorOf(OsErrorKind kind, std::u16string_view path) override
    {
        const int nCode = CodeOf(kind);
        return OsError{kind, nCode, std::u16string(path), SystemErrorText(nCode)};
    }

    OsError ErrorOfCode(int64_t nCode, std::u16string_view path) override
    {
        return MakeError(static_cast<int>(nCode), path);
    }

    std::u16string DecodeNarrowText(std::string_view bytes) override { return DecodeUtf8(bytes); }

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

private:
    // The status fields of an entry from what stat found.
    static void FillStatus(const struct stat& st, DirEntry& entry)
    {
        entry.bTimeValid = true;
        entry.nTimeError = 0;
        entry.nModSeconds = st.st_mtim.tv_sec;
        entry.nModNanoseconds = st.st_mtim.tv_nsec;
        // The user is asked only for a file without its owner's write bit: that is rare, and
        // the question is a system call of its own.
        entry.bReadOnly = !(st.st_mode & S_IWUSR) && st.st_uid == geteuid() && st.st_uid != 0;
        entry.nFileOrder = st.st_ino;
    }

    // ListDirectory, or with bNamesOnly ListNames.
    OsError List(DirHandle& dir, const std::function<void(DirEntry&)>& sink, bool bNamesOnly)
    {
        if (!dir.IsOpen())
            return MakeError(EBADF, dir.strPath);
        // The listing reads through a descriptor of its own, so closing it leaves the pass's
        // handle open; rewinding starts every listing at the first entry.
        const int listFd = fcntl(Fd(dir), F_DUPFD_CLOEXEC, 0);
        if (listFd < 0)
            return MakeError(errno, dir.strPath);
        DIR* pDir = fdopendir(listFd);
        if (!pDir) {
            const int nError = errno;
            close(listFd);
            return MakeError(nError, dir.strPath);
        }
        rewinddir(pDir);
        const int fd = Fd(dir);
        // The entries are described (status read, name decoded) a chunk at a time on two
        // threads, and delivered in the listing's order: while one chunk is described, the
        // next is read and the one before delivered.
        ListedChunk chunks[2];
        ListedChunk* pFilling = &chunks[0];
        ListedChunk* pDescribing = nullptr;  // handed to the describer, not yet delivered
        ChunkDescriber describer(fd, bNamesOnly);
        auto deliverDescribing = [&]() {
            if (!pDescribing)
                return;
            describer.Finish(*pDescribing);
            for (size_t i = 0; i < pDescribing->nUsed; ++i)
                if (pDescribing->entries[i].bKeep)
                    sink(pDescribing->entries[i].entry);
            pDescribing->Clear();
        };
        auto pass = [&]() {
            // The chunk just read goes to the describer; the one before is finished and
            // delivered meanwhile, and its buffer takes the next entries.
            describer.Start(*pFilling);
            deliverDescribing();
            ListedChunk* const pDone = pDescribing ? pDescribing : &chunks[1];
            pDescribing = pFilling;
            pFilling = pDone;
        };
        OsError result;
        for (;;) {
            errno = 0;
            const dirent* pEntry = readdir(pDir);
            if (!pEntry) {
                // A read error ends the listing early; what was delivered stays delivered.
                if (errno != 0)
                    result = MakeError(errno, dir.strPath);
                break;
            }
            const char* pName = pEntry->d_name;
            if (pName[0] == '.' && (pName[1] == '\0' || (pName[1] == '.' && pName[2] == '\0')))
                continue;
            // A real directory needs no status: its time is never used. A names-only listing
            // leaves the status of every other known type to the job. Links and unknown
            // types are looked at through stat, so a link to a directory counts as one.
            const unsigned char type = pEntry->d_type;
            const bool bStatus =
                type != DT_DIR && (!bNamesOnly || type == DT_LNK || type == DT_UNKNOWN);
            pFilling->Add(pName, type, bStatus);
            if (pFilling->nUsed == ListedChunk::kSize)
                pass();
        }
        if (pFilling->nUsed > 0)
            pass();
        deliverDescribing();
        closedir(pDir);
        return result;
    }

    // One listed entry, to be described.
    struct Listed {
        std::string name;  // as the directory holds it
        unsigned char type = DT_UNKNOWN;
        bool bStatus = true;  // its status is to be read; otherwise the type tells enough
        DirEntry entry;
        bool bKeep = true;  // false: removed between the listing and the status
    };

    // Entries of a listing, in its order, and how far the threads have taken them.
    struct ListedChunk {
        static constexpr size_t kSize = 1024;
        std::vector<Listed> entries;
        size_t nUsed = 0;  // entries before it are this chunk's; the rest are kept for reuse
        std::atomic<size_t> nNext{0};  // the first entry no thread has taken
        int nHelping = 0;              // helpers describing blocks of it (under their mutex)

        void Add(const char* pName, unsigned char type, bool bStatus)
        {
            if (nUsed == entries.size()) {
                // Room for the whole chunk at once: grown entry by entry, the copies touched
                // about 35 more pages of fresh memory per listing (10 µs each here).
                if (entries.empty())
                    entries.reserve(kSize);
                entries.emplace_back();
            }
            Listed& listed = entries[nUsed++];
            listed.name.assign(pName);
            listed.type = type;
            listed.bStatus = bStatus;
            listed.entry = DirEntry{};
            listed.bKeep = true;
        }
        void Clear() { nUsed = 0; }
    };

    // Fills a listed entry: its name decoded and, where it needs one, its status.
    static void Describe(int fd, Listed& listed)
    {
        DirEntry& entry = listed.entry;
        const char* pName = listed.name.c_str();
        if (!listed.bStatus) {
            entry.bDirectory = listed.type == DT_DIR;
            entry.bNameOnly = !entry.bDirectory;
            entry.strName = DecodeUtf8(pName);
            return;
        }
        struct stat st;
        bool bRead = false;  // st holds the status, and it is no link
        if (listed.type == DT_LNK) {
            entry.bLink = true;
        } else if (listed.type == DT_UNKNOWN && fstatat(fd, pName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // Some file systems do not tell the type in the listing.
            entry.bLink = S_ISLNK(st.st_mode);
            bRead = !entry.bLink;
        }
        if (bRead || fstatat(fd, pName, &st, 0) == 0) {
            entry.bDirectory = S_ISDIR(st.st_mode);
            FillStatus(st, entry);
        } else {
            entry.nTimeError = errno;
            if (fstatat(fd, pName, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
                listed.bKeep = false;  // removed between readdir and stat: no longer an entry
                return;
            }
            // Otherwise a dangling link or an entry we may not look at: listed, time unknown.
        }
        entry.strName = DecodeUtf8(pName);
    }

    // Describes chunks of a listing on the calling thread and up to three helper threads,
    // started for the first chunk big enough and kept for the rest of the listing. The
    // helpers work on the chunks handed to them, oldest first, while the caller reads the
    // next chunk and delivers the one before; then the caller takes what is left of a chunk
    // itself. The stats of a folder's files spread well over threads (plain C loop, 100,000
    // files after a readdir of 25 ms: 104-119 ms on one thread, 55-71 on two, 35-47 on four),
    // and the names are decoded on all of them. With three helpers the listing keeps up with
    // readdir; more gain little, and a machine with fewer processors gets fewer helpers.
    class ChunkDescriber {
    public:
        // A listing of names only has few statuses to read, and one helper for the names.
        ChunkDescriber(int fd, bool bNamesOnly) : m_fd(fd), m_nMaxHelpers(bNamesOnly ? 1 : 3) {}
        ~ChunkDescriber()
        {
            if (m_helpers.empty())
                return;
            {
                const std::lock_guard lock(m_mutex);
                m_bQuit = true;
            }
            m_work.notify_all();
            for (std::thread& helper : m_helpers) helper.join();
        }
        ChunkDescriber(const ChunkDescriber&) = delete;
        ChunkDescriber& operator=(const ChunkDescriber&) = delete;

        // Lets the helpers begin on the chunk.
        void Start(ListedChunk& chunk)
        {
            chunk.nNext.store(0, std::memory_order_relaxed);
            if (chunk.nUsed < kMinShared || !HelpersStarted(chunk.nUsed))
                return;
            {
                const std::lock_guard lock(m_mutex);
                m_queue[m_nQueued++] = &chunk;
            }
            m_work.notify_all();
        }

        // Describes what no thread has taken of the chunk, and waits for the helpers' part.
        void Finish(ListedChunk& chunk)
        {
            Share(chunk, m_fd);
            if (m_helpers.empty())
                return;
            std::unique_lock lock(m_mutex);
            Unqueue(chunk);  // no helper takes more of it
            m_done.wait(lock, [&]() { return chunk.nHelping == 0; });
        }

    private:
        static constexpr size_t kMinShared = 64;
        static constexpr size_t kBlock = 16;  // entries taken at a time

        // Starts the helpers with the first chunk big enough: one per 256 of its entries, so
        // that a small folder (one chunk) starts no thread it would hardly use, and no more
        // than the processors this process may run on (not all the machine has) leave beside
        // the caller.
        bool HelpersStarted(size_t nEntries)
        {
            if (!m_helpers.empty())
                return true;
            if (m_bHelpersDecided)
                return false;
            m_bHelpersDecided = true;
            const size_t nHelpers = std::min(
                {m_nMaxHelpers, ProcessorsToRunOn() - 1, std::max<size_t>(1, nEntries / 256)});
            try {
                for (size_t i = 0; i < nHelpers; ++i)
                    m_helpers.emplace_back(&ChunkDescriber::Help, this);
            } catch (const std::system_error&) {
                // The helpers started so far share the work; without any the caller does it all.
            }
            return !m_helpers.empty();
        }

        static size_t ProcessorsToRunOn()
        {
            cpu_set_t set;
            if (sched_getaffinity(0, sizeof set, &set) == 0)
                return std::max(1, CPU_COUNT(&set));
            return std::max(1u, std::thread::hardware_concurrency());
        }

        // Takes blocks of the chunk until none is left, reading statuses through fd.
        void Share(ListedChunk& chunk, int fd)
        {
            for (;;) {
                const size_t nFirst = chunk.nNext.fetch_add(kBlock, std::memory_order_relaxed);
                if (nFirst >= chunk.nUsed)
                    return;
                const size_t nEnd = std::min(chunk.nUsed, nFirst + kBlock);
                for (size_t i = nFirst; i < nEnd; ++i) PosixOsLayer::Describe(fd, chunk.entries[i]);
            }
        }

        // Under the mutex: takes the chunk out of the helpers' queue, if it is there.
        void Unqueue(ListedChunk& chunk)
        {
            for (size_t i = 0; i < m_nQueued; ++i) {
                if (m_queue[i] != &chunk)
                    continue;
                for (size_t k = i + 1; k < m_nQueued; ++k) m_queue[k - 1] = m_queue[k];
                --m_nQueued;
                return;
            }
        }

        void Help()
        {
            // Each helper reads through a descriptor of its own of the same directory: one that
            // several threads use counts every call on it in memory all of them write
            // (OsLayer::OpenDirectoryAgain).
            const int nOwn = OpenSameDirectory(m_fd);
            const int fd = nOwn >= 0 ? nOwn : m_fd;
            for (;;) {
                ListedChunk* pChunk = nullptr;
                {
                    std::unique_lock lock(m_mutex);
                    m_work.wait(lock, [&]() { return m_bQuit || m_nQueued > 0; });
                    if (m_bQuit)
                        break;
                    pChunk = m_queue[0];
                    ++pChunk->nHelping;
                }
                Share(*pChunk, fd);
                {
                    const std::lock_guard lock(m_mutex);
                    --pChunk->nHelping;
                    Unqueue(*pChunk);  // nothing of it is left to take
                }
                m_done.notify_one();
            }
            if (nOwn >= 0)
                close(nOwn);
        }

        const int m_fd;
        const size_t m_nMaxHelpers;
        std::vector<std::thread> m_helpers;
        bool m_bHelpersDecided = false;  // once per listing: none are started after the first try
        std::mutex m_mutex;
        std::condition_variable m_work;  // a chunk to help with, or the end
        std::condition_variable m_done;  // a helper is done with a chunk
        // Guarded by m_mutex: the chunks the helpers may take blocks of, oldest first.
        ListedChunk* m_queue[2] = {nullptr, nullptr};
        size_t m_nQueued = 0;
        bool m_bQuit = false;
    };
};

}  // namespace

OsLayer& SystemOsLayer()
{
    static PosixOsLayer layer;
    return layer;
}

namespace {

// Set once the process keeps its freed heap memory: from then on large arrays come from the heap.
std::atomic<bool> g_bHeapKept{false};

// Blocks from 256 KB on mapped on their own in huge pages (see LargeArrayMemory).
class HugePageMemory final : public std::pmr::memory_resource {
private:
    static constexpr size_t kHugePage = size_t{2} << 20;
    static constexpr size_t kMinMapped = size_t{256} << 10;

    static bool Mapped(size_t nBytes, size_t nAlign)
    {
        return nBytes >= kMinMapped && nAlign <= kHugePage;
    }
    static size_t MappedSize(size_t nBytes)
    {
        return (nBytes + kHugePage - 1) / kHugePage * kHugePage;
    }

    void* do_allocate(size_t nBytes, size_t nAlign) override
    {
        if (!Mapped(nBytes, nAlign))
            return std::pmr::new_delete_resource()->allocate(nBytes, nAlign);
        // One huge page more is mapped and then cut off on both sides, so that the block starts
        // on a huge page's boundary: an unaligned block gets huge pages only where whole ones
        // fit inside it.
        const size_t nSize = MappedSize(nBytes);
        char* const pMapped =
            static_cast<char*>(mmap(nullptr, nSize + kHugePage, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (pMapped == MAP_FAILED)
            throw std::bad_alloc();
        const uintptr_t nAt = reinterpret_cast<uintptr_t>(pMapped);
        char* const pBlock = pMapped + ((kHugePage - nAt % kHugePage) % kHugePage);
        if (pBlock > pMapped)
            munmap(pMapped, static_cast<size_t>(pBlock - pMapped));
        if (char* const pTail = pBlock + nSize; pTail < pMapped + nSize + kHugePage)
            munmap(pTail, static_cast<size_t>(pMapped + nSize + kHugePage - pTail));
        // Without huge pages (switched off, or none free) the block fills page by page.
        madvise(pBlock, nSize, MADV_HUGEPAGE);
        return pBlock;
    }

    void do_deallocate(void* p, size_t nBytes, size_t nAlign) override
    {
        if (!Mapped(nBytes, nAlign)) {
            std::pmr::new_delete_resource()->deallocate(p, nBytes, nAlign);
            return;
        }
        munmap(p, MappedSize(nBytes));
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override
    {
        return this == &other;
    }
};

}  // namespace

std::pmr::memory_resource& LargeArrayMemory()
{
    static HugePageMemory memory;
    if (g_bHeapKept.load(std::memory_order_relaxed))
        return *std::pmr::new_delete_resource();
    return memory;
}

void KeepFreedMemoryForNextPass()
{
    g_bHeapKept.store(true, std::memory_order_relaxed);
#if defined(__GLIBC__)
    // By default glibc maps every block from 128 KB on (later: from the largest block freed so
    // far) on its own and unmaps it when it is freed, and gives the top of its heap back once
    // more than twice that is free. Blocks up to 64 MB now come from the heap, and up to 64 MB
    // free at its top stay there; a larger pass keeps its pages beyond that no longer than
    // before.
    constexpr int kKept = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, kKept);
    mallopt(M_TRIM_THRESHOLD, kKept);
#endif
}
