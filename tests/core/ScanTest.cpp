// Tests of the directory scan on a real temporary directory and through a faulty OS layer.
#include <gtest/gtest.h>

#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/Scan.h"
#include "codec/Utf16.h"
#include "platform/OsLayer.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

namespace {

constexpr int64_t kNov2023 = 1700000000;  // 2023-11-14 22:13:20 UTC

std::map<std::string, const RescureData*> ByName(const RescureDataArray& records)
{
    std::map<std::string, const RescureData*> result;
    for (const RescureData& r : records) result[EncodeUtf8(r.m_strName)] = &r;
    return result;
}

std::string Parts(const CDateValue& dt)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", dt.Year(), dt.Month(), dt.Day(),
                  dt.Hour(), dt.Minute(), dt.Second());
    return buf;
}

void SetTimes(const std::string& path, int64_t nSeconds, long nNanoseconds)
{
    timespec ts[2] = {{static_cast<time_t>(nSeconds), nNanoseconds},
                      {static_cast<time_t>(nSeconds), nNanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(ScanTest, PrefixIsTheTextAsEnteredPlusOneSeparator)
{
    TempDir dir;
    dir.AddFile("a.jpg", kNov2023);
    const std::u16string base = dir.PathU16();
    const struct {
        std::u16string entered;
        std::u16string prefix;
    } cases[] = {
        {base, base + u"/"},
        {base + u"/", base + u"//"},
        {base + u"/.", base + u"/./"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeUtf8(c.entered));
        RescureDataArray records;
        ScanDirectory(SystemOsLayer(), c.entered, records);
        ASSERT_EQ(records.GetSize(), 1u);
        EXPECT_EQ(records[0].m_strPath, c.prefix);
        EXPECT_EQ(records[0].m_strName, u"a.jpg");
        EXPECT_EQ(records[0].FullPath(), c.prefix + u"a.jpg");
        EXPECT_TRUE(SystemOsLayer().PathExists(records[0].FullPath()));
    }
}

TEST(ScanTest, ListsEveryEntryButDirectories)
{
    TempDir dir;
    dir.AddFile(".hidden", kNov2023);
    dir.AddFile("README", kNov2023);
    dir.AddFile("a.jpg", kNov2023);
    dir.AddFile("name\xFF.jpg", kNov2023);
    dir.AddFile("back\\slash:colon", kNov2023);
    dir.AddDir("sub");
    dir.AddDir("sub.with.dot");
    dir.AddSymlink("link-to-dir", "sub");
    dir.AddSymlink("link-to-file", "a.jpg");
    dir.AddSymlink("dangling", "no-such-target");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);

    RescureDataArray records;
    std::vector<std::u16string> others;
    ScanDirectory(SystemOsLayer(), dir.PathU16(), records, &others);

    const auto byName = ByName(records);
    std::vector<std::string> names;
    for (const auto& [name, pRecord] : byName) names.push_back(name);
    EXPECT_EQ(names,
              (std::vector<std::string>{".hidden", "README", "a.jpg", "back\\slash:colon",
                                        "dangling", "fifo", "link-to-file", "name\xFF.jpg"}));
    std::sort(others.begin(), others.end());
    EXPECT_EQ(others, (std::vector<std::u16string>{u"link-to-dir", u"sub", u"sub.with.dot"}));

    for (const auto& [name, pRecord] : byName) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pRecord->m_strPath, dir.PathU16() + u"/");
        EXPECT_EQ(pRecord->m_dtModified.IsValid(), name != "dangling");
    }
}

TEST(ScanTest, DirectoryOfOnlyDirectoriesGivesNothing)
{
    TempDir dir;
    dir.AddDir("one");
    dir.AddDir("two");
    RescureDataArray records;
    ScanDirectory(SystemOsLayer(), dir.PathU16(), records);
    EXPECT_EQ(records.GetSize(), 0u);
}

TEST(ScanTest, UndecodableNameKeepsItsBytes)
{
    TempDir dir;
    const std::string odd = "Bild \xFF\xFE\xC3(\xED\xB2\x80).jpg";
    dir.AddFile(odd, kNov2023);

    RescureDataArray records;
    ScanDirectory(SystemOsLayer(), dir.PathU16(), records);
    ASSERT_EQ(records.GetSize(), 1u);
    EXPECT_EQ(EncodeUtf8(records[0].m_strName), odd);
    EXPECT_EQ(DisplayText(records[0].m_strName).find_first_of(u"\xDCFF\xDCFE"),
              std::u16string::npos);

    // The decoded name reaches the file through the layer, and a new name built from it keeps
    // the undecodable bytes on disk.
    OsLayer& os = SystemOsLayer();
    ScopedDirectory open(os, dir.PathU16());
    ASSERT_FALSE(open.OpenError().Failed());
    EXPECT_FALSE(
        os.SetModificationTime(open.Handle(), records[0].m_strName, kNov2023 + 60).Failed());
    EXPECT_EQ(dir.ModTime(odd), kNov2023 + 60);
    const std::u16string newName = u"2023 " + records[0].m_strName;
    EXPECT_FALSE(os.RenameNoReplace(open.Handle(), records[0].m_strName, newName).Failed());
    EXPECT_TRUE(dir.Exists("2023 " + odd));
    EXPECT_FALSE(dir.Exists(odd));
}

// Records come in name order whatever order the file system lists them in: letters by their
// upper-case form (so "_" follows "Z" and "B" follows "a"), names equal but for case by
// their units.
TEST(ScanTest, RecordsAreInNameOrderIgnoringCase)
{
    TempDir dir;
    for (const char* name : {"m", "c.jpg", "zz", "a", "A", "k.txt", "B", "b", "x9", "_u",
                             "\xC3\xA4", "\xC3\x84", "e", "\xC3\x89", "IMG_10", "IMG_9"})
        dir.AddFile(name, kNov2023);
    dir.AddDir("d");

    RescureDataArray records;
    ScanDirectory(SystemOsLayer(), dir.PathU16(), records);
    std::vector<std::string> actual;
    for (const RescureData& r : records) actual.push_back(EncodeUtf8(r.m_strName));
    EXPECT_EQ(actual, (std::vector<std::string>{"A", "a", "B", "b", "c.jpg", "e", "IMG_10",
                                                "IMG_9", "k.txt", "m", "x9", "zz", "_u",
                                                "\xC3\x84", "\xC3\xA4", "\xC3\x89"}));
}

// The sort takes a shortcut over the start all names share and keys of their next units; it
// must give exactly the order of the comparison itself, with long shared starts, names that
// end inside the key, case twins and units beyond ASCII.
TEST(ScanTest, SortByNameGivesTheComparisonsOrder)
{
    // With the neighbours of both ends of the ASCII letters, which a fast path for four ASCII
    // units at once must not change.
    const std::u16string units = u"aAbB0._\u00e4\u00c4zZ`{@[\u007f";
    std::mt19937 random(7);
    // A folder of 20,000 names is sorted in two halves on two threads; there the last quarter
    // shares a shorter start, so that the halves' shared starts differ.
    struct Case {
        std::u16string prefix;
        int nNames;
    };
    for (const Case& test :
         {Case{u"", 3000}, Case{u"IMG_2023", 3000}, Case{u"x", 3000}, Case{u"IMG_2023", 20000}}) {
        RescureDataArray records;
        std::vector<std::u16string> names;
        for (int i = 0; i < test.nNames; ++i) {
            std::u16string name =
                i < 15000 ? test.prefix : test.prefix.substr(0, test.prefix.size() / 2);
            const size_t nLength = random() % 20;
            for (size_t k = 0; k < nLength; ++k) name += units[random() % units.size()];
            RescureData record;
            record.m_strName = name;
            records.Add(std::move(record));
            names.push_back(name);
        }
        records.SortByName();
        std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
            return CompareFileNames(a, b) < 0;
        });
        ASSERT_EQ(records.GetSize(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(records[i].m_strName, names[i]) << "at " << i;
    }
}

TEST(ScanTest, UpperCaseOfOneUnit)
{
    const std::pair<char16_t, char16_t> cases[] = {
        {u'a', u'A'},       {u'Z', u'Z'},       {u'_', u'_'},       {u'\u00e4', u'\u00c4'},
        {u'\u00f7', u'\u00f7'}, {u'\u00df', u'\u00df'}, {u'\u00ff', u'\u0178'}, {u'\u00b5', u'\u039c'},
        {u'\u0101', u'\u0100'}, {u'\u013a', u'\u0139'}, {u'\u0131', u'I'},       {u'\u017e', u'\u017d'},
        {u'\u017f', u'S'},       {u'\u03b1', u'\u0391'}, {u'\u03c2', u'\u03a3'}, {u'\u03ac', u'\u0386'},
        {u'\u03ce', u'\u038f'}, {u'\u0430', u'\u0410'}, {u'\u0451', u'\u0401'}, {u'\u04cf', u'\u04c0'},
        {u'\u0561', u'\u0531'}, {u'\u1e01', u'\u1e00'}, {u'\uff41', u'\uff21'}, {u'\u4e00', u'\u4e00'},
        {u'\xDC80', u'\xDC80'},  // an undecodable byte stays itself
    };
    for (const auto& [c, upper] : cases)
        EXPECT_EQ(int(UpperCaseUnit(c)), int(upper)) << std::hex << int(c);
    EXPECT_LT(CompareFileNames(u"a", u"B"), 0);
    EXPECT_LT(CompareFileNames(u"A", u"a"), 0);
    EXPECT_EQ(CompareFileNames(u"x", u"x"), 0);
    EXPECT_LT(CompareFileNames(u"ab", u"AB.c"), 0);
    EXPECT_GT(CompareFileNames(u"\u00e9", u"\u00c9"), 0);
}

TEST(ScanTest, UnlistableDirectoryGivesEmptyList)
{
    TempDir dir;
    dir.AddFile("file.jpg", kNov2023);
    dir.AddDir("locked");
    dir.AddFile("locked/inside.jpg", kNov2023);
    chmod((dir / "locked").c_str(), 0);

    std::vector<std::u16string> texts = {
        dir.PathU16() + u"/missing",
        dir.PathU16() + u"/file.jpg",
        dir.PathU16() + u"/file.jpg/",
        dir.PathU16() + u"/missing\xDCFF",
        u"\xD800\xDCFF",
    };
    texts.push_back(dir.PathU16() + u"/locked");
    chmod(dir.Path().c_str(), 0755);
    ScopedUnprivileged user;  // root would read the locked directory whatever its permissions
    ASSERT_TRUE(user.Ok());
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(EncodeUtf8(text));
        RescureDataArray records;
        std::vector<std::u16string> others;
        ScanDirectory(SystemOsLayer(), text, records, &others);
        EXPECT_EQ(records.GetSize(), 0u);
        EXPECT_TRUE(others.empty());
    }
}

// Modification times in local time with the offset in force now, whole seconds.
TEST(ScanTest, TimesAreLocalWithTheCurrentOffset)
{
    const struct {
        const char* tz;
        int64_t nSeconds;
        long nNanoseconds;
        const char* expected;
    } cases[] = {
        {"UTC0", kNov2023, 0, "2023-11-14 22:13:20"},
        {"UTC0", kNov2023, 999999999, "2023-11-14 22:13:20"},
        {"<+0530>-5:30", kNov2023, 500000000, "2023-11-15 03:43:20"},
        {"<-0330>3:30", kNov2023, 0, "2023-11-14 18:43:20"},
        {"UTC0", 0, 0, "1970-01-01 00:00:00"},
        {"UTC0", -1, 999999999, "1969-12-31 23:59:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.nSeconds) + "." +
                     std::to_string(c.nNanoseconds));
        ScopedTimeZone zone(c.tz);
        TempDir dir;
        SetTimes(dir.AddFile("f", 0), c.nSeconds, c.nNanoseconds);
        RescureDataArray records;
        ScanDirectory(SystemOsLayer(), dir.PathU16(), records);
        ASSERT_EQ(records.GetSize(), 1u);
        ASSERT_TRUE(records[0].m_dtModified.IsValid());
        EXPECT_EQ(Parts(records[0].m_dtModified), c.expected);
    }
}

// A winter file and a summer file at the same UTC time of day show the same local time of
// day: both get the offset in force at the scan, not the one of their own date.
TEST(ScanTest, SummerAndWinterFilesGetTheSameOffset)
{
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    TempDir dir;
    dir.AddFile("winter", 1705320000);  // 2024-01-15 12:00:00 UTC
    dir.AddFile("summer", 1721044800);  // 2024-07-15 12:00:00 UTC
    RescureDataArray records;
    ScanDirectory(SystemOsLayer(), dir.PathU16(), records);
    const auto byName = ByName(records);
    ASSERT_EQ(byName.size(), 2u);
    const CDateValue& winter = byName.at("winter")->m_dtModified;
    const CDateValue& summer = byName.at("summer")->m_dtModified;
    EXPECT_EQ(winter.Hour(), summer.Hour());
    EXPECT_TRUE(winter.Hour() == 13 || winter.Hour() == 14) << winter.Hour();
    EXPECT_EQ(winter.Day(), 15);
    EXPECT_EQ(summer.Day(), 15);
}

// Hands out made-up entries and a fixed offset, and counts how often the offset is asked for.
class FakeListing : public OsLayerWrapper {
public:
    FakeListing() : OsLayerWrapper(SystemOsLayer()) {}

    // Any directory opens: the entries are made up.
    OsError OpenDirectory(std::u16string_view dir, DirHandle& handle) override
    {
        handle.strPath = dir;
        handle.nNative = 0;
        return {};
    }
    void CloseDirectory(DirHandle& handle) override { handle.nNative = -1; }
    // Delivers the entries; with m_nFailAfter set, that many, then a read error.
    OsError ListDirectory(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        m_listed.push_back(dir.strPath);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_nFailAfter && i == *m_nFailAfter)
                return m_target.ErrorOf(OsErrorKind::other, dir.strPath);
            DirEntry entry = m_entries[i];
            sink(entry);
        }
        return {};
    }
    int64_t GetUtcOffsetNow() override
    {
        ++m_nOffsetCalls;
        return 3600;
    }

    std::vector<DirEntry> m_entries;
    std::vector<std::u16string> m_listed;
    std::optional<size_t> m_nFailAfter;
    int m_nOffsetCalls = 0;
};

DirEntry Entry(std::u16string name, bool bDirectory, bool bTimeValid, int64_t nSeconds)
{
    DirEntry e;
    e.strName = std::move(name);
    e.bDirectory = bDirectory;
    e.bTimeValid = bTimeValid;
    e.nModSeconds = nSeconds;
    return e;
}

TEST(ScanTest, TimesThatCannotBeConvertedAreInvalid)
{
    FakeListing os;
    os.m_entries = {
        Entry(u"plain", false, true, kNov2023),
        Entry(u"unreadable", false, false, kNov2023),
        Entry(u"year 1653", false, true, -10000000000),
        Entry(u"before 1601", false, true, -12000000000),
        Entry(u"beyond 9999", false, true, 400000000000),
        Entry(u"folder", true, true, kNov2023),
    };
    RescureDataArray records;
    std::vector<std::u16string> others;
    ScanDirectory(os, u"/photos", records, &others);

    EXPECT_EQ(os.m_listed, std::vector<std::u16string>{u"/photos"});
    EXPECT_EQ(os.m_nOffsetCalls, 1);
    EXPECT_EQ(others, std::vector<std::u16string>{u"folder"});
    ASSERT_EQ(records.GetSize(), 5u);
    // In name order: "before 1601", "beyond 9999", "plain", "unreadable", "year 1653".
    const char* expected[] = {nullptr, nullptr, "2023-11-14 23:13:20", nullptr,
                              "1653-02-10 07:13:20"};
    for (size_t i = 0; i < records.GetSize(); ++i) {
        SCOPED_TRACE(EncodeUtf8(records[i].m_strName));
        EXPECT_EQ(records[i].m_strPath, u"/photos/");
        if (expected[i]) {
            ASSERT_TRUE(records[i].m_dtModified.IsValid());
            EXPECT_EQ(Parts(records[i].m_dtModified), expected[i]);
        } else {
            EXPECT_FALSE(records[i].m_dtModified.IsValid());
        }
    }
}

TEST(ScanTest, ListingFailurePartWayIsReportedWithWhatWasListed)
{
    FakeListing os;
    for (int i = 0; i < 5; ++i)
        os.m_entries.push_back(Entry(u"f" + DecodeUtf8(std::to_string(i)), false, true, kNov2023));
    os.m_nFailAfter = 3;
    RescureDataArray records;
    const ScanOutcome outcome = ScanDirectory(os, u"/photos", records);
    EXPECT_TRUE(outcome.bOpened);
    EXPECT_EQ(outcome.error.kind, OsErrorKind::other);
    EXPECT_FALSE(outcome.error.strText.empty());
    EXPECT_FALSE(outcome.Complete());
    EXPECT_EQ(records.GetSize(), 3u);

    // A directory that cannot be opened lists nothing and says why.
    RescureDataArray none;
    const ScanOutcome missing = ScanDirectory(SystemOsLayer(), u"/no/such/directory", none);
    EXPECT_FALSE(missing.bOpened);
    EXPECT_EQ(missing.error.kind, OsErrorKind::gone);
    EXPECT_EQ(none.GetSize(), 0u);
}

}  // namespace
