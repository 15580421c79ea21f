// The test fixture's temporary directory.
#include "support/TempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "codec/Utf16.h"

namespace {
// Works depth first, because rmdir removes only an empty directory. A path that does not exist is
// skipped, and failures to delete are not reported.
void RemoveTree(const std::string& path)
{
    struct stat st;
    // lstat looks at a symbolic link itself, so a link to a directory is unlinked below and the
    // tree it points to stays untouched.
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        // A test may have taken away permissions; the owner needs them back to list the directory
        // and delete its entries.
        chmod(path.c_str(), 0700);
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..")
                    RemoveTree(path + "/" + n);
            }
            closedir(d);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}
}  // namespace

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X in place, so tmpl holds the
    // real name afterwards.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/wandeltag-test-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    RemoveTree(m_path);
}

std::u16string TempDir::PathU16() const
{
    return DecodeUtf8(m_path);
}

std::string TempDir::AddFile(const std::string& name, int64_t nModSeconds, int64_t nAccessSeconds,
                             const std::string& content)
{
    std::string p = *this / name;
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + p);
    if (!content.empty() && write(fd, content.data(), content.size()) < 0)
        throw std::runtime_error("cannot write " + p);
    close(fd);
    timespec ts[2];
    // Without an access time (any negative value) the modification time serves for both:
    // AddFile("a", 1000) sets both to 1000.
    ts[0].tv_sec = nAccessSeconds < 0 ? nModSeconds : nAccessSeconds;
    ts[0].tv_nsec = 0;
    ts[1].tv_sec = nModSeconds;
    ts[1].tv_nsec = 0;
    // Set last, since writing the content would move the modification time to now.
    utimensat(AT_FDCWD, p.c_str(), ts, 0);
    return p;
}

std::string TempDir::AddFileLocal(const std::string& name, int year, int month, int day, int hour,
                                  int minute, int second)
{
    std::tm t{};
    // tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Negative lets mktime work out from the zone whether summer time applies on that date.
    t.tm_isdst = -1;
    return AddFile(name, static_cast<int64_t>(mktime(&t)));
}

std::string TempDir::AddDir(const std::string& name)
{
    std::string p = *this / name;
    mkdir(p.c_str(), 0755);
    return p;
}

std::string TempDir::AddSymlink(const std::string& name, const std::string& target)
{
    std::string p = *this / name;
    if (symlink(target.c_str(), p.c_str()) != 0)
        throw std::runtime_error("cannot link " + p);
    return p;
}

bool TempDir::Exists(const std::string& name) const
{
    struct stat st;
    // lstat makes a link count as existing even when its target is missing.
    return lstat((*this / name).c_str(), &st) == 0;
}

int64_t TempDir::ModTime(const std::string& name) const
{
    struct stat st;
    // Unlike Exists, this follows links and reads the target's time.
    if (stat((*this / name).c_str(), &st) != 0)
        return -1;
    return st.st_mtim.tv_sec;
}

int64_t TempDir::AccessTime(const std::string& name) const
{
    struct stat st;
    if (stat((*this / name).c_str(), &st) != 0)
        return -1;
    return st.st_atim.tv_sec;
}

ScopedTimeZone::ScopedTimeZone(const char* tz)
{
    const char* old = std::getenv("TZ");
    // Kept apart from m_old, so that an empty TZ is restored as empty and not removed.
    m_hadOld = old != nullptr;
    if (old)
        m_old = old;
    setenv("TZ", tz, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_hadOld)
        setenv("TZ", m_old.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
