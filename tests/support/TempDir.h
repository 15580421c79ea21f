// A real temporary directory for tests, filled with files of chosen names and times.
#pragma once

#include <cstdint>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory's path as bytes, without a trailing "/".
    const std::string& Path() const { return m_path; }
    std::u16string PathU16() const;
    // The path of a name inside it.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Creates a file (name as raw bytes) with the given modification and access time in
    // seconds since 1970 UTC; returns its path.
    std::string AddFile(const std::string& name, int64_t nModSeconds, int64_t nAccessSeconds = -1,
                        const std::string& content = std::string());
    // Creates a file whose modification time is the given local time (the zone of TZ now).
    std::string AddFileLocal(const std::string& name, int year, int month, int day, int hour,
                             int minute, int second);
    std::string AddDir(const std::string& name);
    std::string AddSymlink(const std::string& name, const std::string& target);

    bool Exists(const std::string& name) const;
    int64_t ModTime(const std::string& name) const;
    int64_t AccessTime(const std::string& name) const;

private:
    std::string m_path;
};

// Sets TZ for the lifetime of the object and restores it afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz);
    ~ScopedTimeZone();

private:
    std::string m_old;
    bool m_hadOld;
};
