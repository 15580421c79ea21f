// The set-date job on a real temporary directory: preview rows, written times, errors that
// are counted and errors that end the run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/Journal.h"
#include "core/SetDateJob.h"
#include "codec/Utf16.h"
#include "platform/OsLayer.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

namespace {

constexpr int64_t kOldTime = 1000000000;    // 2001-09-09, the time every file starts with
constexpr int64_t kOldAccess = 1100000000;  // 2004-11-09, a different access time
const char* const kCet = "CET-1CEST,M3.5.0,M10.5.0/3";

struct PreviewRow {
    std::string strDate;
    std::string strStatus;  // the status column's text
};

// Records everything the job reports.
class RecordingSink : public SetDateSink {
public:
    void OnScanned(size_t nFiles) override { m_nScanned = nFiles; }
    void OnPreviewRow(const RescureData& record, std::u16string_view strDate,
                      SetDateStatus status, std::u16string_view strReason) override
    {
        m_order.push_back(EncodeUtf8(record.m_strName));
        m_rows[m_order.back()] = {EncodeUtf8(strDate),
                                  EncodeUtf8(SetDateStatusText(status, strReason))};
    }
    void OnFileDone(const RescureData& record, SetDateOutcome outcome,
                    std::u16string_view strReason) override
    {
        m_done.emplace_back(EncodeUtf8(record.m_strName), outcome);
        m_reasons[EncodeUtf8(record.m_strName)] = EncodeUtf8(strReason);
    }

    size_t m_nScanned = size_t(-1);
    std::vector<std::string> m_order;
    std::map<std::string, PreviewRow> m_rows;
    std::vector<std::pair<std::string, SetDateOutcome>> m_done;
    std::map<std::string, std::string> m_reasons;  // run: each file's reason, empty when ok
};

// Delivers the listing in a given order of names (the rest after them), so a test knows
// which files come before another.
class OrderedListing : public OsLayerWrapper {
public:
    OrderedListing(OsLayer& target, std::vector<std::string> order)
        : OsLayerWrapper(target), m_order(std::move(order))
    {
    }
    OsError ListDirectory(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        std::vector<DirEntry> entries;
        OsError error = m_target.ListDirectory(dir, [&](DirEntry& e) { entries.push_back(e); });
        auto rank = [this](const DirEntry& e) {
            return std::find(m_order.begin(), m_order.end(), EncodeUtf8(e.strName)) -
                   m_order.begin();
        };
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const DirEntry& a, const DirEntry& b) { return rank(a) < rank(b); });
        for (DirEntry& e : entries) sink(e);
        return error;
    }

private:
    std::vector<std::string> m_order;
};

// The local time shown for a file after the job, by the rule the scan uses.
std::string ScannedTime(TempDir& dir, const std::string& name)
{
    RescureDataArray records;
    ScanDirectory(SystemOsLayer(), dir.PathU16(), records);
    for (const RescureData& r : records) {
        if (EncodeUtf8(r.m_strName) == name)
            return EncodeUtf8(r.m_dtModified.Format(kDisplayDateFormat));
    }
    return "(missing)";
}

// Seconds since 1970 UTC of a local time, converted with the offset in force now.
int64_t WithOffsetNow(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    const time_t now = time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int64_t>(timegm(&t)) - local.tm_gmtoff;
}

// The preview is a dry run of the run's steps: its status says what the run will do with
// each file, with the reason where it is not "Ok", and marks the file at which the run would
// end.
TEST(SetDateJobTest, PreviewRowsAreTheDialogColumns)
{
    ScopedTimeZone zone("UTC0");
    TempDir dir;
    for (const char* name : {"2012.09.26_08.48.31.jpg", "2012.09.26_00.00.30.jpg", "Thumbs.db",
                             "IMG_20120926_084831.jpg", "1.jpg", "9999.12.31_23.59.59.jpg",
                             "1850.01.01_00.00.00.jpg", "1965.01.01_00.00.00.jpg"})
        dir.AddFile(name, kOldTime);
    dir.AddDir("2012.09.26_08.48.31");  // not a file: no row
    const std::string noDate = "Fehler: " + EncodeUtf8(kReasonNoDate);
    const std::string stampStop =
        "Fehler: " + EncodeUtf8(kReasonStampRange) + " – der Lauf endet hier";

    const struct {
        int32_t nKorrektur;
        std::map<std::string, PreviewRow> rows;
    } cases[] = {
        {3600,
         {{"2012.09.26_08.48.31.jpg", {"26.09.2012 09:48:31", "Ok"}},
          {"2012.09.26_00.00.30.jpg", {"26.09.2012 01:00:30", "Ok"}},
          {"Thumbs.db", {"Invalid DateTime", noDate}},
          {"IMG_20120926_084831.jpg", {"Invalid DateTime", noDate}},
          {"1.jpg", {"30.12.1899 00:00:00", noDate}},
          // Shifted past the last day a value can be split on: nothing to write.
          {"9999.12.31_23.59.59.jpg",
           {"Invalid DateTime", "Fehler: " + EncodeUtf8(kReasonOutOfRange)}},
          {"1850.01.01_00.00.00.jpg",
           {"01.01.1850 01:00:00", "Fehler: " + EncodeUtf8(kReasonBefore1900)}},
          {"1965.01.01_00.00.00.jpg", {"01.01.1965 01:00:00", stampStop}}}},
        {-90,
         {{"2012.09.26_08.48.31.jpg", {"26.09.2012 08:47:01", "Ok"}},
          {"2012.09.26_00.00.30.jpg", {"25.09.2012 23:59:00", "Ok"}},
          {"Thumbs.db", {"Invalid DateTime", noDate}},
          {"IMG_20120926_084831.jpg", {"Invalid DateTime", noDate}},
          {"1.jpg", {"30.12.1899 00:00:00", noDate}},
          // Past what a time stamp holds: the run would end here.
          {"9999.12.31_23.59.59.jpg", {"31.12.9999 23:58:29", stampStop}},
          {"1850.01.01_00.00.00.jpg",
           {"31.12.1849 23:58:30", "Fehler: " + EncodeUtf8(kReasonBefore1900)}},
          {"1965.01.01_00.00.00.jpg", {"31.12.1964 23:58:30", stampStop}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nKorrektur);
        RecordingSink sink;
        const SetDateResult result =
            ProcessSetDateJob(SystemOsLayer(), dir.PathU16(), c.nKorrektur, JobMode::preview, sink);
        EXPECT_EQ(result.nFiles, 8u);
        EXPECT_EQ(sink.m_nScanned, 8u);
        EXPECT_EQ(sink.m_order.size(), 8u);
        for (const auto& [name, row] : c.rows) {
            ASSERT_TRUE(sink.m_rows.count(name)) << name;
            EXPECT_EQ(sink.m_rows[name].strDate, row.strDate) << name;
            EXPECT_EQ(sink.m_rows[name].strStatus, row.strStatus) << name;
        }
        EXPECT_TRUE(sink.m_done.empty());
        EXPECT_FALSE(result.bStopped);
        EXPECT_EQ(result.nChanged + result.nErrors, 0u);
        for (const auto& [name, row] : c.rows) EXPECT_EQ(dir.ModTime(name), kOldTime) << name;
    }
}

struct RunCase {
    const char* pZone;
    int32_t nKorrektur;
    const char* pName;
    const char* pShown;  // the new time as the scan shows it afterwards
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
};

std::ostream& operator<<(std::ostream& os, const RunCase& c)
{
    return os << c.pZone << " " << c.nKorrektur << " " << c.pName;
}

class SetDateRunTest : public testing::TestWithParam<RunCase> {};

// Writes the shifted date, counts names without a date and dates before 1900 as errors and
// leaves them untouched, and leaves every access time as it was.
TEST_P(SetDateRunTest, WritesShiftedDate)
{
    const RunCase& c = GetParam();
    ScopedTimeZone zone(c.pZone);
    TempDir dir;
    const char* const errorNames[] = {"Thumbs.db", "1.jpg", "1850.01.01_00.00.00.txt"};
    dir.AddFile(c.pName, kOldTime, kOldAccess);
    for (const char* name : errorNames) dir.AddFile(name, kOldTime, kOldAccess);

    RecordingSink sink;
    const SetDateResult result =
        ProcessSetDateJob(SystemOsLayer(), dir.PathU16(), c.nKorrektur, JobMode::run, sink);
    EXPECT_EQ(result.nFiles, 4u);
    EXPECT_FALSE(result.bStopped) << EncodeUtf8(result.strStopReason);
    EXPECT_EQ(result.nChanged, 1u);
    EXPECT_EQ(result.nErrors, 3u);
    EXPECT_EQ(sink.m_done.size(), 4u);
    EXPECT_TRUE(sink.m_rows.empty());

    EXPECT_EQ(dir.ModTime(c.pName),
              WithOffsetNow(c.nYear, c.nMonth, c.nDay, c.nHour, c.nMinute, c.nSecond));
    EXPECT_EQ(ScannedTime(dir, c.pName), c.pShown);
    EXPECT_EQ(dir.AccessTime(c.pName), kOldAccess);
    for (const char* name : errorNames) {
        EXPECT_EQ(dir.ModTime(name), kOldTime) << name;
        EXPECT_EQ(dir.AccessTime(name), kOldAccess) << name;
    }
}

// A summer date written in a zone with daylight saving: the scan afterwards must show the
// date of the preview whatever the season of the test run.
const RunCase kRunCases[] = {
    {"UTC0", 3600, "2012.09.26_08.48.31.jpg", "26.09.2012 09:48:31", 2012, 9, 26, 9, 48, 31},
    {kCet, 3600, "2012.09.26_08.48.31.jpg", "26.09.2012 09:48:31", 2012, 9, 26, 9, 48, 31},
    {kCet, 3600, "2012.01.26_08.48.31.jpg", "26.01.2012 09:48:31", 2012, 1, 26, 9, 48, 31},
    {"UTC0", -90, "2012.09.26_00.00.30.jpg", "25.09.2012 23:59:00", 2012, 9, 25, 23, 59, 0},
    {kCet, -90, "2012.09.26_00.00.30.jpg", "25.09.2012 23:59:00", 2012, 9, 25, 23, 59, 0},
};
INSTANTIATE_TEST_SUITE_P(Zones, SetDateRunTest, testing::ValuesIn(kRunCases));

// A shifted date outside the years 100 to 9999 has no parts to write: an error, untouched.
// The preview and the run take the same steps: each file the preview shows "Ok" is changed,
// each "Fehler" is counted and untouched, and the run would end exactly at the file the
// preview marks (here the run is let go on there, so every file has an outcome). A symbolic
// link is never written through: the file it points to keeps its time.
TEST(SetDateJobTest, PreviewSaysWhatTheRunDoes)
{
    ScopedTimeZone zone("UTC0");
    TempDir outside;
    outside.AddFile("x", kOldTime);
    TempDir dir;
    for (const char* name : {"2012.09.26_08.48.31.jpg", "notes.txt", "1850.01.01_00.00.00.jpg",
                             "1965.01.01_00.00.00.jpg", "2013.01.01_00.00.00.png"})
        dir.AddFile(name, kOldTime);
    dir.AddSymlink("2001.01.01_00.00.00.txt", outside.Path() + "/x");
    dir.AddSymlink("2002.01.01_00.00.00.txt", "missing");

    RecordingSink preview;
    ProcessSetDateJob(SystemOsLayer(), dir.PathU16(), 0, JobMode::preview, preview);

    struct GoOnSink : RecordingSink {
        bool OnStop(const RescureData& record, const std::u16string& strReason) override
        {
            stops.push_back(EncodeUtf8(record.m_strName));
            EXPECT_NE(strReason.find(record.m_strName), std::u16string::npos);  // names it
            return true;
        }
        std::vector<std::string> stops;
    } run;
    const SetDateResult result =
        ProcessSetDateJob(SystemOsLayer(), dir.PathU16(), 0, JobMode::run, run);
    EXPECT_FALSE(result.bStopped);

    ASSERT_EQ(run.m_done.size(), preview.m_order.size());
    std::vector<std::string> previewStops;
    for (const auto& [name, outcome] : run.m_done) {
        const std::string& status = preview.m_rows[name].strStatus;
        SCOPED_TRACE(name + ": " + status);
        EXPECT_EQ(outcome == SetDateOutcome::changed, status == "Ok");
        if (status.ends_with("der Lauf endet hier"))
            previewStops.push_back(name);
    }
    EXPECT_EQ(run.stops, previewStops);
    EXPECT_EQ(run.stops, std::vector<std::string>{"1965.01.01_00.00.00.jpg"});
    EXPECT_EQ(result.nChanged, 2u);
    EXPECT_EQ(result.nErrors, 5u);
    EXPECT_EQ(preview.m_rows["2001.01.01_00.00.00.txt"].strStatus,
              "Fehler: " + EncodeUtf8(kReasonLink));
    EXPECT_EQ(outside.ModTime("x"), kOldTime);
    EXPECT_EQ(dir.ModTime("2013.01.01_00.00.00.png"), WithOffsetNow(2013, 1, 1, 0, 0, 0));
}

// A listing handed to the job holds the job's records afterwards, whatever it held before, and
// the run does with them what it does with a listing of its own.
TEST(SetDateJobTest, ListingGivenToTheJobHoldsItsRecordsAfterwards)
{
    ScopedTimeZone zone("UTC0");
    TempDir other;
    other.AddFile("stale.jpg", kOldTime);
    TempDir dir;
    for (const char* name : {"2013.01.01_00.00.00.png", "2012.09.26_08.48.31.jpg"})
        dir.AddFile(name, kOldTime);
    RescureDataArray listing;
    RecordingSink stale;
    ProcessSetDateJob(SystemOsLayer(), other.PathU16(), 0, JobMode::preview, stale, nullptr,
                      &listing);
    ASSERT_EQ(listing.GetSize(), 1u);
    RecordingSink run;
    const SetDateResult result =
        ProcessSetDateJob(SystemOsLayer(), dir.PathU16(), 0, JobMode::run, run, nullptr, &listing);
    EXPECT_EQ(result.nChanged, 2u);
    ASSERT_EQ(listing.GetSize(), 2u);
    EXPECT_EQ(EncodeUtf8(listing[0].m_strName), "2012.09.26_08.48.31.jpg");
    EXPECT_EQ(EncodeUtf8(listing[1].m_strName), "2013.01.01_00.00.00.png");
    EXPECT_EQ(dir.ModTime("2013.01.01_00.00.00.png"), WithOffsetNow(2013, 1, 1, 0, 0, 0));
}

TEST(SetDateJobTest, ShiftedOutOfRangeIsCountedAndUntouched)
{
    ScopedTimeZone zone("UTC0");
    const struct {
        const char* pName;
        int32_t nKorrektur;
    } cases[] = {{"9999.12.31_23.59.59.jpg", 1}, {"0100.01.01_00.00.00.jpg", -1}};
    for (const auto& c : cases) {
        TempDir dir;
        dir.AddFile(c.pName, kOldTime);
        RecordingSink sink;
        const SetDateResult result =
            ProcessSetDateJob(SystemOsLayer(), dir.PathU16(), c.nKorrektur, JobMode::run, sink);
        EXPECT_FALSE(result.bStopped) << c.pName;
        EXPECT_EQ(result.nErrors, 1u) << c.pName;
        EXPECT_EQ(dir.ModTime(c.pName), kOldTime) << c.pName;
    }
}

// Refuses one operation for one file name with an error code, or removes the file at a
// chosen moment.
class RefusingLayer : public OrderedListing {
public:
    enum class Op {
        none,
        readOnly,             // the listing marks the file read-only, the check refuses it
        readOnlyVanished,     // marked read-only, gone before the check
        setTime,              // the write fails
        vanishAfterListing,   // gone before the job reaches it
        vanishBeforeWrite,    // gone right before the write
    };

    RefusingLayer(OsLayer& target, std::vector<std::string> order, std::u16string name, Op op,
                  OsErrorKind kind)
        : OrderedListing(target, std::move(order)),
          m_name(std::move(name)),
          m_op(op),
          m_kind(kind)
    {
    }

    OsError ListDirectory(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        const OsError error = OrderedListing::ListDirectory(dir, [&](DirEntry& e) {
            if (e.strName == m_name && (m_op == Op::readOnly || m_op == Op::readOnlyVanished))
                e.bReadOnly = true;
            sink(e);
        });
        if (m_op == Op::vanishAfterListing)
            unlink(Path(dir, m_name).c_str());
        return error;
    }
    OsError CheckWritable(const DirHandle& dir, std::u16string_view name) override
    {
        if (m_op == Op::readOnlyVanished && name == m_name)
            unlink(Path(dir, name).c_str());
        if (m_op == Op::readOnly && name == m_name)
            return m_target.ErrorOf(m_kind, name);
        return m_target.CheckWritable(dir, name);
    }
    OsError SetModificationTime(const DirHandle& dir, std::u16string_view name,
                                int64_t nSeconds) override
    {
        if (m_op == Op::vanishBeforeWrite && name == m_name)
            unlink(Path(dir, name).c_str());
        if (m_op == Op::setTime && name == m_name)
            return m_target.ErrorOf(m_kind, name);
        return m_target.SetModificationTime(dir, name, nSeconds);
    }

private:
    static std::string Path(const DirHandle& dir, std::u16string_view name)
    {
        return EncodeUtf8(dir.strPath) + "/" + EncodeUtf8(name);
    }

    std::u16string m_name;
    Op m_op;
    OsErrorKind m_kind;
};

// Five files in this listing order; the third is the one that fails.
const char* const kOrdered[] = {"2012.09.26_08.48.31_a.jpg", "2012.09.26_08.48.31_b.jpg",
                                "2012.09.26_08.48.31_c.jpg", "2012.09.26_08.48.31_d.jpg",
                                "2012.09.26_08.48.31_e.jpg"};
constexpr size_t kFailing = 2;

struct StopCase {
    RefusingLayer::Op op;
    OsErrorKind kind;
    const char* pFailingName;  // nullptr: kOrdered[kFailing]
    // The stop text, "%1" standing for the full path, "EINVAL" for the system's text of
    // that code; nullptr: the run goes on.
    const char16_t* pTextFormat;
};

std::ostream& operator<<(std::ostream& os, const StopCase& c)
{
    return os << "op " << int(c.op) << " kind " << int(c.kind)
              << (c.pFailingName ? c.pFailingName : "");
}

class SetDateStopTest : public testing::TestWithParam<StopCase> {};

// A refused write ends the run at that file: the files before it have their new times, it
// and the files after it keep theirs. A file that vanished is an error and the run goes on.
TEST_P(SetDateStopTest, EndsRunOrCountsError)
{
    const StopCase& c = GetParam();
    ScopedTimeZone zone("UTC0");
    TempDir dir;
    std::vector<std::string> names(std::begin(kOrdered), std::end(kOrdered));
    if (c.pFailingName)
        names[kFailing] = c.pFailingName;
    // The job works in name order; the failing file keeps its place among the others.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) dir.AddFile(name, kOldTime, kOldAccess);

    const std::u16string failingName =
        DecodeUtf8(c.pFailingName ? c.pFailingName : kOrdered[kFailing]);
    const size_t nFailing = static_cast<size_t>(
        std::find(names.begin(), names.end(), EncodeUtf8(failingName)) - names.begin());
    RefusingLayer layer(SystemOsLayer(), names, failingName, c.op, c.kind);
    RecordingSink sink;
    const SetDateResult result = ProcessSetDateJob(layer, dir.PathU16(), 0, JobMode::run, sink);

    const int64_t nNew = WithOffsetNow(2012, 9, 26, 8, 48, 31);
    EXPECT_EQ(result.nFiles, names.size());
    if (c.pTextFormat) {
        EXPECT_TRUE(result.bStopped);
        EXPECT_EQ(result.nStopIndex, nFailing);
        EXPECT_FALSE(result.strStopName.empty());
        EXPECT_EQ(result.nChanged, nFailing);
        EXPECT_EQ(result.nErrors, 0u);
        std::u16string strExpected = c.pTextFormat;
        const size_t nAt = strExpected.find(u"%1");
        if (nAt != std::u16string::npos)
            strExpected.replace(nAt, 2, dir.PathU16() + u"/" + failingName);
        if (strExpected.ends_with(u"OTHER"))
            strExpected.replace(strExpected.size() - 5, 5,
                                SystemOsLayer().ErrorOf(OsErrorKind::other, {}).strText);
        if (strExpected == u"EINVAL")
            strExpected = dir.PathU16() + u"/" + failingName + u"\n" +
                          SystemOsLayer().ErrorOf(OsErrorKind::invalidArgument, {}).strText;
        EXPECT_EQ(EncodeUtf8(result.strStopReason), EncodeUtf8(strExpected));
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(dir.ModTime(names[i]), i < nFailing ? nNew : kOldTime) << names[i];
    } else {
        EXPECT_FALSE(result.bStopped);
        EXPECT_EQ(result.nChanged, names.size() - 1);
        EXPECT_EQ(result.nErrors, 1u);
        for (size_t i = 0; i < names.size(); ++i) {
            if (i != nFailing)
                EXPECT_EQ(dir.ModTime(names[i]), nNew) << names[i];
            else if (dir.Exists(names[i]))
                EXPECT_EQ(dir.ModTime(names[i]), kOldTime) << names[i];
        }
    }
    for (const std::string& name : names) {
        if (dir.Exists(name))
            EXPECT_EQ(dir.AccessTime(name), kOldAccess) << name;
    }
}

const StopCase kStopCases[] = {
    {RefusingLayer::Op::readOnly, OsErrorKind::accessDenied, nullptr,
     u"Zugriff auf %1 wurde verweigert."},
    {RefusingLayer::Op::setTime, OsErrorKind::accessDenied, nullptr,
     u"Zugriff auf %1 wurde verweigert."},
    {RefusingLayer::Op::setTime, OsErrorKind::sharingViolation, nullptr,
     u"Freigabeverletzung beim Zugriff auf %1."},
    // Any other failure of the write ends the run with the path and the system's text.
    {RefusingLayer::Op::setTime, OsErrorKind::other, nullptr, u"%1\nOTHER"},
    // A date in 1965 lies before the time stamp's range: the system's invalid-argument text.
    {RefusingLayer::Op::none, OsErrorKind::none, "1965.01.01_00.00.00.jpg", u"EINVAL"},
    // Gone between the scan and the write: an error, the run goes on; also where the file
    // would have ended the run, as read-only or with a date the time stamp cannot hold.
    {RefusingLayer::Op::vanishAfterListing, OsErrorKind::none, nullptr, nullptr},
    {RefusingLayer::Op::vanishBeforeWrite, OsErrorKind::none, nullptr, nullptr},
    {RefusingLayer::Op::readOnlyVanished, OsErrorKind::none, nullptr, nullptr},
    {RefusingLayer::Op::vanishAfterListing, OsErrorKind::none, "1965.01.01_00.00.00.jpg", nullptr},
    // Not writable, but a date before 1900 cannot be written anyway: only counted.
    {RefusingLayer::Op::readOnly, OsErrorKind::accessDenied, "1850.01.01_00.00.00.jpg", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Failures, SetDateStopTest, testing::ValuesIn(kStopCases));

// Where each write takes milliseconds (a network share), the batches shrink to what is done
// in about a tenth of a second, so that the run is asked about going on that often: a progress
// window keeps moving and "Abbrechen" answers. Stopped there, the run has changed exactly the
// files before the one it was asked about.
TEST(SetDateJobBatches, SlowWritesKeepAskingAndAStopEndsBetweenTwoFiles)
{
    ScopedTimeZone zone("UTC0");
    static constexpr size_t kStopAt = 300;
    struct SlowLayer : OsLayerWrapper {
        SlowLayer() : OsLayerWrapper(SystemOsLayer()) {}
        OsError SetModificationTime(const DirHandle& dir, std::u16string_view name,
                                    int64_t nSeconds) override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return m_target.SetModificationTime(dir, name, nSeconds);
        }
    };
    struct AskedSink : RecordingSink {
        bool GoOn(size_t nRecord, const RescureData&) override
        {
            const auto now = std::chrono::steady_clock::now();
            if (nRecord > 0)
                longest = std::max(longest, now - last);
            last = now;
            return nRecord < kStopAt;
        }
        std::chrono::steady_clock::time_point last;
        std::chrono::steady_clock::duration longest{};
    };
    TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "2012.09.26_08.%02d.%02d.jpg", i / 60, i % 60);
        names.push_back(name);
        dir.AddFile(name, kOldTime, kOldAccess);
    }
    SlowLayer layer;
    AskedSink sink;
    const SetDateResult result = ProcessSetDateJob(layer, dir.PathU16(), 0, JobMode::run, sink);
    // 300 writes of 2 ms in one batch would leave 0.6 s unasked, before the run returns.
    const auto longest = std::max(sink.longest, std::chrono::steady_clock::now() - sink.last);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), 400);
    EXPECT_EQ(result.nChanged, kStopAt);
    EXPECT_EQ(sink.m_done.size(), kStopAt);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(dir.ModTime(names[i]) != kOldTime, i < kStopAt) << names[i];
}

// The run writes its batches in the order the file system keeps the files, here the reverse
// of their names'. A write refused where the status foresaw nothing ends the run as in name
// order: the files after the refused one that its batch had already written get their old
// times back; when the user lets the run go on, they get the new one again.
TEST(SetDateJobBatches, UnforeseenRefusalKeepsTheFilesAfterItUntouched)
{
    ScopedTimeZone zone("UTC0");
    struct Layer : OsLayerWrapper {
        Layer() : OsLayerWrapper(SystemOsLayer()) {}
        // Names only, as the real layer lists them: the job then reads each status itself,
        // and with it the order the file system keeps the files in.
        OsError ListNames(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
        {
            return m_target.ListNames(dir, sink);
        }
        OsError SetModificationTime(const DirHandle& dir, std::u16string_view name,
                                    int64_t nSeconds) override
        {
            written.push_back(EncodeUtf8(name));
            if (name == refused)
                return m_target.ErrorOf(OsErrorKind::accessDenied, name);
            return m_target.SetModificationTime(dir, name, nSeconds);
        }
        std::u16string refused;
        std::vector<std::string> written;
    };
    struct GoOnSink : RecordingSink {
        bool OnStop(const RescureData&, const std::u16string&) override { return bGoOn; }
        bool bGoOn = false;
    };
    const std::vector<std::string> names = {
        "2012.09.26_08.48.31_a.jpg", "2012.09.26_08.48.31_b.jpg", "2012.09.26_08.48.31_c.jpg",
        "2012.09.26_08.48.31_d.jpg", "2012.09.26_08.48.31_e.jpg", "2012.09.26_08.48.31_f.jpg"};
    constexpr size_t kRefused = 3;
    const int64_t nNew = WithOffsetNow(2012, 9, 26, 8, 48, 31);
    for (const bool bGoOn : {false, true}) {
        SCOPED_TRACE(bGoOn ? "the run goes on" : "the run ends");
        TempDir dir;
        // The names go to the files from the highest inode number down.
        std::vector<std::pair<ino_t, std::string>> files;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string path = dir.AddFile("tmp" + std::to_string(i), kOldTime, kOldAccess);
            struct stat st{};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            files.emplace_back(st.st_ino, path);
        }
        std::sort(files.rbegin(), files.rend());
        for (size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(rename(files[i].second.c_str(), (dir.Path() + "/" + names[i]).c_str()), 0);
        Layer layer;
        layer.refused = DecodeUtf8(names[kRefused]);
        GoOnSink sink;
        sink.bGoOn = bGoOn;
        const SetDateResult result = ProcessSetDateJob(layer, dir.PathU16(), 0, JobMode::run, sink);

        // A file after the refused one was written before it: the batch went by the disk.
        const auto at = [&](const std::string& name) {
            return std::find(layer.written.begin(), layer.written.end(), name) - layer.written.begin();
        };
        EXPECT_LT(at(names[kRefused + 1]), at(names[kRefused]));
        EXPECT_EQ(result.bStopped, !bGoOn);
        EXPECT_EQ(result.nChanged, bGoOn ? names.size() - 1 : kRefused);
        EXPECT_EQ(result.nErrors, bGoOn ? 1u : 0u);
        for (size_t i = 0; i < names.size(); ++i) {
            const bool bChanged = i < kRefused || (bGoOn && i > kRefused);
            EXPECT_EQ(dir.ModTime(names[i]), bChanged ? nNew : kOldTime) << names[i];
            EXPECT_EQ(dir.AccessTime(names[i]), kOldAccess) << names[i];
        }
        // Reported in name order, each file once, none after the one that ended the run.
        std::vector<std::string> reported;
        for (const auto& [name, outcome] : sink.m_done) reported.push_back(name);
        std::vector<std::string> expected(names.begin(), names.begin() + kRefused);
        if (bGoOn)
            expected = names;
        EXPECT_EQ(reported, expected);
    }
}

}  // namespace

// The owner of a read-only file could set its times; the job refuses all the same and ends
// the run at that file, which keeps its time. (Run as root, the file is handed to "nobody"
// and the job runs as "nobody", so the check is the real one.)
TEST(SetDateJobReadOnly, ReadOnlyFileOfTheUserEndsTheRun)
{
    ScopedTimeZone zone("UTC0");
    TempDir dir;
    const std::string path = dir.AddFile("2012.09.26_08.48.31.jpg", kOldTime);
    chmod(path.c_str(), 0444);
    chmod(dir.Path().c_str(), 0755);
    if (geteuid() == 0)
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);

    SetDateResult result;
    {
        ScopedUnprivileged user;
        ASSERT_TRUE(user.Ok());
        RecordingSink sink;
        result = ProcessSetDateJob(SystemOsLayer(), dir.PathU16(), 0, JobMode::run, sink);
    }
    EXPECT_TRUE(result.bStopped);
    EXPECT_EQ(result.nChanged, 0u);
    EXPECT_EQ(EncodeUtf8(result.strStopReason), "Zugriff auf " + path + " wurde verweigert.");
    EXPECT_EQ(dir.ModTime("2012.09.26_08.48.31.jpg"), kOldTime);
}

// A file of another user, writable by the group, and a file on which the job's user lacks
// every right: the write refuses both, no earlier check is needed. A run over writable files
// makes no call per file but the write.
TEST(SetDateJobReadOnly, TheWriteRefusesWhatTheListingCannotTell)
{
    ScopedTimeZone zone("UTC0");
    struct CountingLayer : OsLayerWrapper {
        CountingLayer() : OsLayerWrapper(SystemOsLayer()) {}
        OsError CheckWritable(const DirHandle& dir, std::u16string_view name) override
        {
            ++nChecks;
            return m_target.CheckWritable(dir, name);
        }
        int nChecks = 0;
    };
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the file to another user";
    for (const mode_t mode : {mode_t(0664), mode_t(0644), mode_t(0600)}) {
        TempDir dir;
        const std::string path = dir.AddFile("2012.09.26_08.48.31.jpg", kOldTime);
        chmod(dir.Path().c_str(), 0777);
        chmod(path.c_str(), mode);
        ASSERT_EQ(chown(path.c_str(), 0, 65534), 0);  // root's, the group the job runs in
        SetDateResult result;
        {
            ScopedUnprivileged user;
            ASSERT_TRUE(user.Ok());
            CountingLayer layer;
            RecordingSink sink;
            result = ProcessSetDateJob(layer, dir.PathU16(), 0, JobMode::run, sink);
            EXPECT_EQ(layer.nChecks, 0) << mode;
        }
        EXPECT_TRUE(result.bStopped) << mode;
        EXPECT_EQ(EncodeUtf8(result.strStopReason), "Zugriff auf " + path + " wurde verweigert.");
        EXPECT_EQ(dir.ModTime("2012.09.26_08.48.31.jpg"), kOldTime);
    }

    TempDir dir;
    for (const char* name : {"2012.09.26_08.48.31_a.jpg", "2012.09.26_08.48.31_b.jpg"})
        dir.AddFile(name, kOldTime);
    CountingLayer layer;
    RecordingSink sink;
    const SetDateResult result = ProcessSetDateJob(layer, dir.PathU16(), 0, JobMode::run, sink);
    EXPECT_EQ(result.nChanged, 2u);
    EXPECT_EQ(layer.nChecks, 0);
}

namespace {

// The real layer's listing of names, after which one file is changed as another program
// would change it; counts the status reads and write checks the job makes.
class ChangeAfterListing : public OsLayerWrapper {
public:
    enum class Change { none, removed, link, directory, touched };

    ChangeAfterListing(std::string name, Change change, std::string linkTarget)
        : OsLayerWrapper(SystemOsLayer()),
          m_name(std::move(name)),
          m_change(change),
          m_linkTarget(std::move(linkTarget))
    {
    }

    OsError ListNames(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        const OsError error = m_target.ListNames(dir, [&](DirEntry& e) {
            m_bNamesOnly &= e.bNameOnly;
            sink(e);
        });
        const std::string path = EncodeUtf8(dir.strPath) + "/" + m_name;
        if (m_change != Change::none && m_change != Change::touched)
            unlink(path.c_str());
        if (m_change == Change::link)
            EXPECT_EQ(symlink(m_linkTarget.c_str(), path.c_str()), 0);
        if (m_change == Change::directory)
            EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
        if (m_change == Change::touched) {
            const timespec times[2] = {{kOldAccess, 0}, {kTouched, 0}};
            EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        return error;
    }
    OsError ReadStatus(const DirHandle& dir, std::u16string_view name, DirEntry& entry) override
    {
        ++m_nStatusReads;
        return m_target.ReadStatus(dir, name, entry);
    }
    OsError CheckWritable(const DirHandle& dir, std::u16string_view name) override
    {
        ++m_nChecks;
        return m_target.CheckWritable(dir, name);
    }

    static constexpr int64_t kTouched = 1200000000;  // 2008-01-10
    int m_nStatusReads = 0;
    int m_nChecks = 0;
    bool m_bNamesOnly = true;  // every entry came without its status

private:
    std::string m_name;
    Change m_change;
    std::string m_linkTarget;
};

struct ChangeCase {
    ChangeAfterListing::Change change;
    const char* pReason;  // the changed file's reason for not changing it; nullptr: changed
    int64_t nJournalOld;  // the old time the journal records for it
};

std::ostream& operator<<(std::ostream& os, const ChangeCase& c)
{
    return os << "change " << int(c.change) << " " << (c.pReason ? c.pReason : "changed");
}

class SetDateChangeTest : public testing::TestWithParam<ChangeCase> {};

// The run reads each dated file's status once, right before its write, and nothing else: a
// file removed or replaced since the listing counts as an error and the run goes on, a link
// put in its place is never written through, and the journal records the time the file has
// right before the write. The preview says the same of each file.
TEST_P(SetDateChangeTest, StatusIsReadRightBeforeTheWrite)
{
    const ChangeCase& c = GetParam();
    ScopedTimeZone zone("UTC0");
    const char* const names[] = {"2012.09.26_08.48.31_a.jpg", "2012.09.26_08.48.31_b.jpg",
                                 "2012.09.26_08.48.31_c.jpg", "kein Datum.jpg"};
    const std::string changed = names[1];
    const int64_t nNew = WithOffsetNow(2012, 9, 26, 8, 48, 31);
    TempDir outside;
    const std::string target = outside.AddFile("2012.09.26_08.48.31_x.jpg", kOldTime, kOldAccess);
    TempDir journalFolder;

    for (const JobMode mode : {JobMode::preview, JobMode::run}) {
        SCOPED_TRACE(mode == JobMode::run ? "run" : "preview");
        TempDir dir;
        for (const char* name : names) dir.AddFile(name, kOldTime, kOldAccess);
        ChangeAfterListing layer(changed, c.change, target);
        RecordingSink sink;
        RunJournal journal(layer, journalFolder.PathU16(), JournalJob::setDate, dir.PathU16());
        const SetDateResult result =
            ProcessSetDateJob(layer, dir.PathU16(), 0, mode, sink, &journal);
        journal.Finish();

        EXPECT_TRUE(layer.m_bNamesOnly);
        EXPECT_EQ(layer.m_nStatusReads, 3);  // the file without a date needs none
        EXPECT_EQ(layer.m_nChecks, 0);
        EXPECT_FALSE(result.bStopped);
        const std::string expectedStatus =
            c.pReason ? "Fehler: " + std::string(c.pReason) : std::string("Ok");
        if (mode == JobMode::preview) {
            EXPECT_EQ(sink.m_rows[changed].strStatus, expectedStatus);
            EXPECT_EQ(sink.m_rows[names[0]].strStatus, "Ok");
            EXPECT_EQ(sink.m_rows[names[2]].strStatus, "Ok");
            EXPECT_TRUE(journal.Path().empty());
            continue;
        }
        EXPECT_EQ(result.nChanged, c.pReason ? 2u : 3u);
        EXPECT_EQ(result.nErrors, c.pReason ? 2u : 1u);
        EXPECT_EQ(sink.m_reasons[changed], c.pReason ? c.pReason : "");
        EXPECT_EQ(dir.ModTime(names[0]), nNew);
        EXPECT_EQ(dir.ModTime(names[2]), nNew);
        EXPECT_EQ(dir.ModTime(names[3]), kOldTime);
        // Whatever a link put in the file's place points to keeps its times.
        EXPECT_EQ(outside.ModTime("2012.09.26_08.48.31_x.jpg"), kOldTime);
        if (!c.pReason) {
            EXPECT_EQ(dir.ModTime(changed), nNew);
            EXPECT_EQ(dir.AccessTime(changed), kOldAccess);
        }

        JournalRun run;
        ASSERT_FALSE(ReadJournal(layer, journal.Path(), run).Failed());
        std::map<std::string, int64_t> oldTimes;
        for (const JournalEntry& entry : run.entries)
            oldTimes[EncodeUtf8(entry.strName)] = entry.nOldSeconds;
        EXPECT_EQ(oldTimes.count(changed), c.pReason ? 0u : 1u);
        if (!c.pReason)
            EXPECT_EQ(oldTimes[changed], c.nJournalOld);
        EXPECT_EQ(oldTimes[names[0]], kOldTime);
    }
}

const ChangeCase kChangeCases[] = {
    {ChangeAfterListing::Change::none, nullptr, kOldTime},
    {ChangeAfterListing::Change::touched, nullptr, ChangeAfterListing::kTouched},
    {ChangeAfterListing::Change::removed, "Datei nicht mehr vorhanden", 0},
    {ChangeAfterListing::Change::directory, "Datei nicht mehr vorhanden", 0},
    {ChangeAfterListing::Change::link, "symbolische Verknüpfung, deren Ziel nicht geändert wird",
     0},
};
INSTANTIATE_TEST_SUITE_P(Changes, SetDateChangeTest, testing::ValuesIn(kChangeCases));

}  // namespace

namespace {

// The real layer's listing of names, every status read on the caller's thread.
class StatusInLine : public OsLayerWrapper {
public:
    StatusInLine() : OsLayerWrapper(SystemOsLayer()) {}
    OsError ListNames(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        return m_target.ListNames(dir, sink);
    }
};

// Every entry's own modification time (a link's, not its target's), by name.
std::map<std::string, int64_t> ModTimes(const TempDir& dir)
{
    std::map<std::string, int64_t> times;
    DIR* pDir = opendir(dir.Path().c_str());
    while (const dirent* pEntry = pDir ? readdir(pDir) : nullptr) {
        struct stat st;
        const std::string path = dir.Path() + "/" + pEntry->d_name;
        if (pEntry->d_name[0] != '.' && lstat(path.c_str(), &st) == 0)
            times[pEntry->d_name] = st.st_mtim.tv_sec;
    }
    if (pDir)
        closedir(pDir);
    return times;
}

// The entries whose time differs from the one they had before, with their new time.
std::map<std::string, int64_t> Written(const TempDir& dir,
                                       const std::map<std::string, int64_t>& before)
{
    std::map<std::string, int64_t> written;
    for (const auto& [name, nTime] : ModTimes(dir))
        if (nTime != before.at(name))
            written[name] = nTime;
    return written;
}

// Ends the run before a given record.
struct StopsBefore : RecordingSink {
    explicit StopsBefore(size_t nAt) : m_nAt(nAt) {}
    bool GoOn(size_t nRecord, const RescureData&) override { return nRecord < m_nAt; }
    bool OnStop(const RescureData&, const std::u16string&) override { return true; }
    size_t m_nAt;
};

// Enough files that the statuses are read ahead on a second thread and its slots are
// refilled several times: every kind of entry gets the outcome it gets with every status read
// in line, in the same order, and a run ended early leaves the rest alone.
TEST(SetDateJobAhead, ReadingAheadChangesNoOutcome)
{
    ScopedTimeZone zone("UTC0");
    TempDir outside;
    outside.AddFile("x", kOldTime);
    auto fill = [&](TempDir& dir) {
        char name[64];
        for (int i = 0; i < 700; ++i) {
            std::snprintf(name, sizeof name, "2012.09.%02d_08.48.%02d_%03d.jpg", 1 + i % 28, i % 60, i);
            if (i % 7 == 3)
                dir.AddFile("ohne Datum " + std::to_string(i), kOldTime);
            else if (i % 13 == 5)
                dir.AddSymlink(name, outside.Path() + "/x");
            else if (i % 17 == 6)
                dir.AddDir(name);
            else if (i % 19 == 7)
                dir.AddFile(std::string("1850") + (name + 4), kOldTime);
            else
                dir.AddFile(name, kOldTime);
        }
    };
    TempDir aheadDir, inLineDir;
    fill(aheadDir);
    fill(inLineDir);
    StatusInLine inLine;
    for (const JobMode mode : {JobMode::preview, JobMode::run}) {
        SCOPED_TRACE(mode == JobMode::run ? "run" : "preview");
        const std::map<std::string, int64_t> aheadBefore = ModTimes(aheadDir);
        const std::map<std::string, int64_t> inLineBefore = ModTimes(inLineDir);
        RecordingSink ahead, reference;
        const SetDateResult aheadResult =
            ProcessSetDateJob(SystemOsLayer(), aheadDir.PathU16(), 0, mode, ahead);
        const SetDateResult inLineResult =
            ProcessSetDateJob(inLine, inLineDir.PathU16(), 0, mode, reference);
        EXPECT_EQ(ahead.m_order, reference.m_order);
        EXPECT_EQ(ahead.m_done, reference.m_done);
        EXPECT_EQ(ahead.m_reasons, reference.m_reasons);
        EXPECT_EQ(aheadResult.nChanged, inLineResult.nChanged);
        EXPECT_EQ(aheadResult.nErrors, inLineResult.nErrors);
        if (mode == JobMode::preview) {
            ASSERT_EQ(ahead.m_rows.size(), reference.m_rows.size());
            EXPECT_GT(ahead.m_rows.size(), 650u);  // all but the directories
            for (const auto& [name, row] : reference.m_rows) {
                EXPECT_EQ(ahead.m_rows[name].strDate, row.strDate) << name;
                EXPECT_EQ(ahead.m_rows[name].strStatus, row.strStatus) << name;
            }
        } else {
            EXPECT_GT(aheadResult.nChanged, 400u);
            const std::map<std::string, int64_t> written = Written(aheadDir, aheadBefore);
            EXPECT_EQ(written.size(), aheadResult.nChanged);
            EXPECT_EQ(written, Written(inLineDir, inLineBefore));
        }
    }
    EXPECT_EQ(outside.ModTime("x"), kOldTime);

    // Ended inside the first slots (past the 1850 names, which sort first), and far past
    // them: what was not reached keeps its time.
    for (const size_t nStop : {size_t{40}, size_t{500}}) {
        TempDir dir;
        fill(dir);
        const std::map<std::string, int64_t> before = ModTimes(dir);
        StopsBefore sink(nStop);
        const SetDateResult result =
            ProcessSetDateJob(SystemOsLayer(), dir.PathU16(), 0, JobMode::run, sink);
        EXPECT_EQ(sink.m_done.size(), nStop);
        const size_t nWritten = Written(dir, before).size();
        EXPECT_EQ(nWritten, result.nChanged);
        EXPECT_GT(nWritten, 0u);
    }
}

}  // namespace
