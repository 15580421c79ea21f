// Directory scan: one record per file of a directory, subdirectories skipped, in name order.
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateValue.h"

#include "platform/OsLayer.h"

// A text that many records hold at once: copies share one string, so a large directory with
// a long path keeps its prefix once instead of once per file. Immutable once made.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::u16string&& text)
        : m_pText(std::make_shared<const std::u16string>(std::move(text)))
    {
    }
    SharedText(std::u16string_view text) : SharedText(std::u16string(text)) {}
    SharedText(const char16_t* pText) : SharedText(std::u16string(pText)) {}

    const std::u16string& Text() const { return m_pText ? *m_pText : Empty(); }
    operator const std::u16string&() const { return Text(); }
    size_t size() const { return Text().size(); }
    bool empty() const { return Text().empty(); }

    friend bool operator==(const SharedText& a, std::u16string_view b) { return a.Text() == b; }
    friend std::u16string operator+(const SharedText& a, std::u16string_view b)
    {
        std::u16string result;
        result.reserve(a.size() + b.size());
        result.append(a.Text()).append(b);
        return result;
    }

private:
    static const std::u16string& Empty()
    {
        static const std::u16string empty;
        return empty;
    }

    std::shared_ptr<const std::u16string> m_pText;
};

// One file of the scanned directory.
struct RescureData {
    SharedText m_strPath;      // the directory text as entered, followed by one separator;
                               // the same text for every record of one scan
    std::u16string m_strName;  // the name as listed
    CDateValue m_dtModified;   // local modification time, whole seconds; invalid if unreadable
    bool m_bReadOnly = false;  // the listing's DirEntry::bReadOnly
    bool m_bLink = false;      // the listing's DirEntry::bLink
    // The listing left the status unread (DirEntry::bNameOnly): m_bReadOnly, m_nTimeError and
    // m_nModSeconds wait for the job to read it shortly before acting on the file. Beside the
    // other marks it takes no room of its own; after m_nModSeconds it made the peak memory of
    // "wandeltag-cli rename --dry-run" over 1,000,000 files 7.5 MB larger.
    bool m_bNameOnly = false;
    int32_t m_nTimeError = 0;  // the listing's DirEntry::nTimeError
    // The modification time as listed, whole seconds since 1970 UTC; INT64_MIN when it could
    // not be read. What a run's journal records as the time to go back to.
    int64_t m_nModSeconds = INT64_MIN;

    std::u16string FullPath() const { return m_strPath + m_strName; }
};

// Orders two file names as a folder that ignores case lists them: each UTF-16 unit by its
// simple upper-case form (ASCII, Latin, Greek, Cyrillic, Armenian and the full-width
// letters), units compared by number; names equal that way are ordered by their units as
// they stand, so the order is total and the same on every platform and file system.
// Negative, 0 or positive as a sorts before, with or after b.
int CompareFileNames(std::u16string_view a, std::u16string_view b);

// A unit's simple upper-case form as CompareFileNames uses it; the unit itself when it has
// none.
char16_t UpperCaseUnit(char16_t c);

// The records of one scan, sorted by name (CompareFileNames). Owns its records.
class RescureDataArray {
public:
    size_t GetSize() const { return m_records.size(); }
    const RescureData& operator[](size_t i) const { return m_records[i]; }
    RescureData& operator[](size_t i) { return m_records[i]; }
    void Add(RescureData&& record)
    {
        if (m_records.size() == m_records.capacity())
            Grow();
        m_records.push_back(std::move(record));
    }
    void Reserve(size_t n) { m_records.reserve(n); }
    // Puts the records from nFirst on in name order (CompareFileNames).
    void SortByName(size_t nFirst = 0);

    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

private:
    // Makes room for more records: doubling while there are few, with one large step between.
    void Grow();

    std::pmr::vector<RescureData> m_records{&LargeArrayMemory()};
};

// How a scan went: the directory could not be opened (bOpened false: nothing listed), or
// reading the listing failed part way (bOpened true: the records listed before the failure
// are there), or it was listed to its end (no error).
struct ScanOutcome {
    OsError error;
    bool bOpened = false;

    bool Complete() const { return bOpened && !error.Failed(); }
};

// Appends one record per entry of the open directory that is not a directory (a link to one
// counts as a directory) and sorts the records by name: the order a file system lists its
// entries in differs (a hash on ext4), and the counters a rename gives files of one second
// are to follow their names everywhere. Each record's prefix is dirText followed by the
// platform's separator (also after a trailing one: "dir/" gives "dir//"), its time the
// modification time in local time with the offset in force at the moment of the scan. When
// pOtherNames is given, the names of the skipped entries are appended to it, so a caller
// knows every name in use. Returns the listing's failure, if any.
// With bNamesOnly the listing is OsLayer::ListNames: a record the listing gave without its
// status has m_bNameOnly set and no time; the job reads its status (TakeStatus) before it
// acts on the file.
OsError ScanDirectory(OsLayer& os, DirHandle& dir, std::u16string_view dirText,
                      RescureDataArray& records, std::vector<std::u16string>* pOtherNames = nullptr,
                      bool bNamesOnly = false);

// Gives the record what the status says (a listed entry or one read with ReadStatus): its
// marks, its time as listed and that time in local time with nUtcOffset (the offset in force
// at the scan, OsLayer::GetUtcOffsetNow); clears m_bNameOnly.
void TakeStatus(const DirEntry& entry, int64_t nUtcOffset, RescureData& record);

// The same for a directory that it opens for this one listing and closes again.
ScanOutcome ScanDirectory(OsLayer& os, std::u16string_view dirText, RescureDataArray& records,
                          std::vector<std::u16string>* pOtherNames = nullptr);

// The message for a listing that failed part way: names the directory and gives the system's
// text.
std::u16string IncompleteListingMessage(std::u16string_view dirText, const OsError& error);
