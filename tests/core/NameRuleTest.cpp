// Tests of the naming rule: date patterns, path split, new names and counter variants.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/NameRule.h"
#include "codec/Utf16.h"
#include "platform/OsLayer.h"

namespace {

// Turns UTF-16 into UTF-8, so that expectations can be written as plain string literals and gtest
// prints readable text when one fails.
std::string Narrow(std::u16string_view text)
{
    return EncodeUtf8(text);
}

// Takes plain ints so that table rows can use bare literals. The casts keep only 16 bits, so each
// argument must lie in 0 to 65535 to arrive unchanged.
CDateValue Date(int y, int mo, int d, int h, int mi, int s)
{
    CDateValue dt;
    dt.SetParts(static_cast<uint16_t>(y), static_cast<uint16_t>(mo), static_cast<uint16_t>(d),
                static_cast<uint16_t>(h), static_cast<uint16_t>(mi), static_cast<uint16_t>(s));
    return dt;
}

// Rows fill this aggregate by position, so a reordered field silently shifts the meaning of
// neighbouring values of compatible type.
struct NewNameCase {
    const char* name;
    CDateValue dt;
    // Zero-based index of the date pattern. With -1 the date part stays empty, but the underscore
    // before the old name is still written.
    int nFormatIndex;
    bool bMitDateiname;
    const char16_t* postFix;
    // Seconds added to the date before it is formatted: -3600 turns 14:03:09 into 13:03:09.
    int32_t nKorrekturzeit;
    const char* expected;
};

// gtest uses this operator to describe a failing row. postFix must not be null, because Narrow
// builds a string view from it.
std::ostream& operator<<(std::ostream& os, const NewNameCase& c)
{
    return os << c.name << " " << Narrow(c.dt.Format(kDisplayDateFormat)) << " pattern "
              << c.nFormatIndex << (c.bMitDateiname ? " +name" : "") << " postfix '"
              << Narrow(c.postFix) << "' corr " << c.nKorrekturzeit;
}

class BuildNewNameTest : public testing::TestWithParam<NewNameCase> {};

TEST_P(BuildNewNameTest, BuildsTheName)
{
    const NewNameCase& c = GetParam();
    // The directory belongs to the record but not to the result: no expected name contains "/d/".
    RescureData record{u"/d/", DecodeUtf8(c.name), c.dt};
    const NameOptions options{c.nFormatIndex, c.bMitDateiname, c.postFix, c.nKorrekturzeit};
    EXPECT_EQ(Narrow(BuildNewName(record, options)), c.expected);
}

// Month, day, minute and second have one digit, so a missing leading zero would show in every
// pattern: 5, 1, 3 and 9 must become 05, 01, 03 and 09.
const CDateValue kMay = Date(2012, 5, 1, 14, 3, 9);

// A name is built as date, then "_" and the old stem if asked for, then the fixed text, then the
// old extension. Row two: 14:03:09 less 3600 seconds gives 20120501130309, followed by _IMG_0815,
// _Urlaub and .JPG. ".profile" has an empty stem, so its underscore is directly followed by the
// extension. 2012 is a leap year, so 28 February 23:59:30 plus 40 seconds is 29 February 00:00:10.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildNewNameTest,
    testing::Values(
        NewNameCase{"IMG_0815.JPG", kMay, 0, false, u"", 0, "2012.05.01_14.03.09.JPG"},
        NewNameCase{"IMG_0815.JPG", kMay, 4, true, u"_Urlaub", -3600,
                    "20120501130309_IMG_0815_Urlaub.JPG"},
        NewNameCase{"IMG_0815.JPG", kMay, 1, false, u"_x", 0, "12.05.01_14.03.09_x.JPG"},
        NewNameCase{"IMG_0815.JPG", kMay, 2, false, u"", 0, "2012.05.01.14.03.09.JPG"},
        NewNameCase{"IMG_0815.JPG", kMay, 3, false, u"", 0, "12.05.01.14.03.09.JPG"},
        NewNameCase{"IMG_0815.JPG", kMay, 5, false, u"", 0, "120501140309.JPG"},
        // No pattern: the date part is empty.
        NewNameCase{"IMG_0815.JPG", kMay, -1, true, u"", 0, "_IMG_0815.JPG"},
        NewNameCase{"README", kMay, 2, false, u"", 0, "2012.05.01.14.03.09"},
        NewNameCase{".profile", kMay, 0, true, u"", 0, "2012.05.01_14.03.09_.profile"},
        NewNameCase{"archive.tar.gz", kMay, 4, true, u"", 0, "20120501140309_archive.tar.gz"},
        NewNameCase{"a.", kMay, 4, true, u"", 0, "20120501140309_a."},
        // The correction carries into the date: midnight, month end and year end, both ways.
        NewNameCase{"x.jpg", Date(2012, 12, 31, 23, 59, 59), 0, false, u"", 1,
                    "2013.01.01_00.00.00.jpg"},
        NewNameCase{"x.jpg", Date(2012, 1, 1, 0, 0, 5), 0, false, u"", -10,
                    "2011.12.31_23.59.55.jpg"},
        NewNameCase{"x.jpg", Date(2012, 2, 28, 23, 59, 30), 4, false, u"", 40,
                    "20120229000010.jpg"},
        NewNameCase{"x.jpg", Date(2009, 7, 3, 8, 0, 0), 5, false, u"", 0, "090703080000.jpg"},
        NewNameCase{"x.jpg", Date(1999, 7, 3, 8, 0, 0), 1, false, u"", 0, "99.07.03_08.00.00.jpg"},
        // The fixed text is taken verbatim, and a backslash or colon is part of the name.
        NewNameCase{"a\\b:c.jpg", kMay, 4, true, u" ü/x", 0, "20120501140309_a\\b:c ü/x.jpg"},
        // The rule itself does not refuse an out-of-range date; the job does.
        NewNameCase{"x.jpg", Date(9999, 12, 31, 23, 59, 59), 0, false, u"", 1,
                    "Invalid DateTime.jpg"}));

struct SplitCase {
    // Owns its text, because several rows build the path from temporary strings that a view would
    // outlive.
    std::u16string path;
    PathParts expected;
    // Stands last with a default, so that POSIX rows can leave it out and Windows rows name it.
    PathSyntax syntax = kPosixPaths;
};

// Prints the length as well, since paths of 255 and 256 equal letters can't be told apart by eye.
std::ostream& operator<<(std::ostream& os, const SplitCase& c)
{
    return os << "'" << Narrow(c.path) << "' (" << c.path.size() << " units, "
              << (c.syntax.bDriveLetters ? "Windows" : "POSIX") << ")";
}

class SplitPathTest : public testing::TestWithParam<SplitCase> {};

// Compares the four parts one by one, so a failure names the part that is wrong. An expected value
// of {} demands that all four are empty.
TEST_P(SplitPathTest, Splits)
{
    const SplitCase& c = GetParam();
    const PathParts parts = SplitPath(c.path, c.syntax);
    EXPECT_EQ(Narrow(parts.strDrive), Narrow(c.expected.strDrive));
    EXPECT_EQ(Narrow(parts.strDir), Narrow(c.expected.strDir));
    EXPECT_EQ(Narrow(parts.strName), Narrow(c.expected.strName));
    EXPECT_EQ(Narrow(parts.strExt), Narrow(c.expected.strExt));
}

std::u16string Repeat(size_t n, char16_t c = u'a')
{
    return std::u16string(n, c);
}

// The extension starts at the last dot after the last separator, so the dot in "dir.d/README"
// doesn't count. Separators and the dot count towards the limit of their part: "/" + 253 letters +
// "/" is a directory of 255 units and passes, one letter more makes 256. On Windows the drive is
// split off first, so "C:" uses up none of the directory's 255 units.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitPathTest,
    testing::Values(
        SplitCase{u"IMG_0815.JPG", {u"", u"", u"IMG_0815", u".JPG"}},
        SplitCase{u"/home/u/archive.tar.gz", {u"", u"/home/u/", u"archive.tar", u".gz"}},
        SplitCase{u"README", {u"", u"", u"README", u""}},
        SplitCase{u".profile", {u"", u"", u"", u".profile"}},
        SplitCase{u"dir.d/README", {u"", u"dir.d/", u"README", u""}},
        SplitCase{u"dir//", {u"", u"dir//", u"", u""}}, SplitCase{u"a.", {u"", u"", u"a", u"."}},
        SplitCase{u"", {}},
        // No drive letters and no backslash separator.
        SplitCase{u"C:\\dir\\a.b", {u"", u"", u"C:\\dir\\a", u".b"}},
        SplitCase{u"C:/x.y", {u"", u"C:/", u"x", u".y"}},
        // The limits: 255 units per part pass, 256 empty all four parts.
        SplitCase{Repeat(255) + u".jpg", {u"", u"", Repeat(255), u".jpg"}},
        SplitCase{Repeat(256) + u".jpg", {}},
        SplitCase{u"x." + Repeat(254), {u"", u"", u"x", u"." + Repeat(254)}},
        SplitCase{u"x." + Repeat(255), {}},
        SplitCase{u"/" + Repeat(253) + u"/x.jpg", {u"", u"/" + Repeat(253) + u"/", u"x", u".jpg"}},
        SplitCase{u"/" + Repeat(254) + u"/x.jpg", {}},
        // Windows: a drive, "\\" and "/" both separate, UNC paths have no drive.
        SplitCase{u"C:\\dir\\a.b", {u"C:", u"\\dir\\", u"a", u".b"}, kWindowsPaths},
        SplitCase{u"C:x.y", {u"C:", u"", u"x", u".y"}, kWindowsPaths},
        SplitCase{u"C:/d/e\\f", {u"C:", u"/d/e\\", u"f", u""}, kWindowsPaths},
        SplitCase{u"\\\\server\\share\\IMG.JPG",
                  {u"", u"\\\\server\\share\\", u"IMG", u".JPG"},
                  kWindowsPaths},
        SplitCase{u"dir.d\\README", {u"", u"dir.d\\", u"README", u""}, kWindowsPaths},
        SplitCase{u"a:b", {u"a:", u"", u"b", u""}, kWindowsPaths},
        SplitCase{u"C:\\" + Repeat(253) + u"\\x.jpg",
                  {u"C:", u"\\" + Repeat(253) + u"\\", u"x", u".jpg"},
                  kWindowsPaths},
        SplitCase{u"C:\\" + Repeat(254) + u"\\x.jpg", {}, kWindowsPaths}));

// Which names a file may carry, on each platform.
TEST(IsValidFileNameTest, PlatformRules)
{
    // Windows names are the stricter set. A device name is refused in either case and also with an
    // extension, as in "con.txt", but only when it is the whole stem: "CONSOLE.jpg" and
    // "2012.05.01_NUL" pass.
    struct {
        const char16_t* name;
        bool bPosix, bWindows;
    } const cases[] = {
        {u"IMG_0815.JPG", true, true},     {u"", false, false},
        {u".", false, false},              {u"..", false, false},
        {u"a/b", false, false},            {u"a\\b", true, false},
        {u"a:b", true, false},             {u"a*b?c", true, false},
        {u"a<b>|\"", true, false},          {u"tab\tin", true, false},
        {u"trailing.", true, false},       {u"trailing ", true, false},
        {u"CON", true, false},             {u"con.txt", true, false},
        {u"COM1.jpg", true, false},        {u"lpt9", true, false},
        {u"COM0", true, true},             {u"CONSOLE.jpg", true, true},
        {u"2012.05.01_NUL", true, true},   {u".profile", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidFileName(kPosixPaths, c.name), c.bPosix) << Narrow(c.name);
        EXPECT_EQ(IsValidFileName(kWindowsPaths, c.name), c.bWindows) << Narrow(c.name);
    }
    // The explicit length keeps the embedded zero. Built from the pointer alone, the string would
    // end at the zero and test just "a", which is why this name can't be a row of the table.
    EXPECT_FALSE(IsValidFileName(kPosixPaths, std::u16string(u"a\0b", 3)));
    EXPECT_FALSE(IsValidFileName(kWindowsPaths, std::u16string(u"a\0b", 3)));
}

TEST(FormatExamplesTest, OneMomentInEveryPatternInTableOrder)
{
    // Entry i is the pattern that BuildNewName selects with nFormatIndex i, so the order here has
    // to agree with the expectations of the BuildNewNameTest rows.
    const std::array<std::u16string, 6> examples = FormatExamples(kMay);
    const char* expected[] = {"2012.05.01_14.03.09", "12.05.01_14.03.09", "2012.05.01.14.03.09",
                              "12.05.01.14.03.09",   "20120501140309",    "120501140309"};
    // The bound comes from examples, so expected needs at least six entries, or the loop would
    // read past its end.
    for (size_t i = 0; i < examples.size(); ++i)
        EXPECT_EQ(Narrow(examples[i]), expected[i]) << "entry " << i;

    // An invalid date has to give the same error text in all six patterns, not a mix of text and
    // digits.
    CDateValue invalid;
    invalid.SetStatus(CDateValue::invalid);
    for (const std::u16string& example : FormatExamples(invalid))
        EXPECT_EQ(Narrow(example), "Invalid DateTime");
}

TEST(CounterNameTest, CounterGoesRightBeforeTheOldExtension)
{
    // An expected nullopt means that no counter name can be formed, which the comparison keeps
    // apart from an empty string.
    struct Case {
        std::u16string name, ext;
        uint64_t n;
        std::optional<std::u16string> expected;
    };
    const Case cases[] = {
        {u"a.JPG", u".JPG", 1, u"a.1.JPG"},
        {u"a.JPG", u".JPG", 10, u"a.10.JPG"},
        // A file without extension: the counter follows the date, never splits it.
        {u"2012.05.02_23.06.40", u"", 22, u"2012.05.02_23.06.40.22"},
        {u"2012.05.01.14.03.09", u"", 1, u"2012.05.01.14.03.09.1"},
        // The old name appended after the date, still no extension.
        {u"2012.05.02_23.06.40_a.b_c", u"", 3, u"2012.05.02_23.06.40_a.b_c.3"},
        {u"2012.05.02_23.06.40_archive.tar.gz", u".gz", 2, u"2012.05.02_23.06.40_archive.tar.2.gz"},
        {u"README", u"", 2, u"README.2"},
        {u".profile", u".profile", 3, u".3.profile"},
        {u"x", u"", 18446744073709551615ull, u"x.18446744073709551615"},
        {u"", u"", 1, std::nullopt},
        {u"a.jpg", u".png", 1, std::nullopt},  // not the name's extension
        {Repeat(256) + u".jpg", u".jpg", 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CounterName(c.name, c.ext, c.n), c.expected)
            << Narrow(c.name) << " ext '" << Narrow(c.ext) << "' n " << c.n;
}

// Answers PathExists from a set of paths, counting the questions.
class SetOsLayer : public OsLayerWrapper {
public:
    // Passes the system layer to the wrapper and replaces the existence check alone, so the
    // answers come from the set and not from the disk.
    SetOsLayer() : OsLayerWrapper(SystemOsLayer()) {}
    bool PathExists(std::u16string_view path) override
    {
        ++m_nCalls;
        // The set is searched with a string of its own type, hence the copy of the view. Paths
        // match exactly, with no folding of case or separators.
        return m_paths.count(std::u16string(path)) != 0;
    }
    std::set<std::u16string> m_paths;
    int m_nCalls = 0;
};

TEST(FindFreePathTest, FirstFreeVariantFromTheUnsuffixedTarget)
{
    SetOsLayer os;
    // With nothing taken, the target comes back without a counter.
    EXPECT_EQ(FindFreePath(os, u"/d/a.JPG", u".JPG"), u"/d/a.JPG");
    os.m_paths = {u"/d/a.JPG", u"/d/a.1.JPG"};
    EXPECT_EQ(FindFreePath(os, u"/d/a.JPG", u".JPG"), u"/d/a.2.JPG");
    // Together with a.1.JPG from above, counters 1 to 9 are now taken, so the search has to go on
    // to a two-digit number.
    for (int n = 2; n <= 9; ++n)
        os.m_paths.insert(u"/d/a." + DecodeUtf8(std::to_string(n)) + u".JPG");
    EXPECT_EQ(FindFreePath(os, u"/d/a.JPG", u".JPG"), u"/d/a.10.JPG");
    // The assignment drops all earlier paths. With an empty extension the counter goes to the end
    // and leaves the seconds "09" whole.
    os.m_paths = {u"/d/2012.05.01.14.03.09"};
    EXPECT_EQ(FindFreePath(os, u"/d/2012.05.01.14.03.09", u""), u"/d/2012.05.01.14.03.09.1");
}

TEST(FindFreePathTest, VariantStaysInALongDirectory)
{
    SetOsLayer os;
    // The directory has 302 units, more than SplitPath accepts for one part. The search must still
    // keep it in full and change the name only.
    const std::u16string dir = u"/" + Repeat(300, u'd') + u"/";
    os.m_paths = {dir + u"a.JPG"};
    EXPECT_EQ(FindFreePath(os, dir + u"a.JPG", u".JPG"), dir + u"a.1.JPG");
}

TEST(FindFreePathTest, TakenNameTooLongForACounterHasNoVariant)
{
    SetOsLayer os;
    // The name has 260 units, 256 of them in the stem. That matters only once a counter is needed:
    // a free target is returned as it is, a taken one yields nullopt.
    const std::u16string target = u"/d/" + Repeat(256) + u".jpg";
    EXPECT_EQ(FindFreePath(os, target, u".jpg"), target);  // free: no counter needed
    os.m_paths = {target};
    EXPECT_EQ(FindFreePath(os, target, u".jpg"), std::nullopt);
}

}  // namespace
