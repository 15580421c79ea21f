// Tests of the settings file: the path rules under a faked environment, and reads and writes
// of a real file in a temporary directory, with failures injected through the OS layer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "codec/Utf16.h"
#include "core/Profile.h"
#include "platform/OsLayer.h"
#include "support/TempDir.h"

namespace {

// Decodes UTF-8 test text, since the profile functions and the OS layer take UTF-16.
std::u16string U16(const std::string& s)
{
    return DecodeUtf8(s);
}

// Reads in binary mode, so that line ends and zero bytes arrive as stored. A file that can't be
// opened gives an empty string, the same result as an empty file.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole content and writes zero bytes too, as the length comes from the string. The
// stream is closed on return, so a read that follows finds the data.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Follows symbolic links. Anything stat can't reach counts as no directory, which the checks for
// absent directories rely on.
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The real layer with an environment and an executable path of the test's choosing.
class FakeEnvironmentOs : public OsLayerWrapper {
public:
    // Just the environment and the executable path are faked. Directories are made through the
    // real layer, which lets the tests look for them on disk.
    FakeEnvironmentOs() : OsLayerWrapper(SystemOsLayer()) {}

    // A name missing here is reported as unset, while a name with an empty value is reported as
    // set to "". The tables need both cases.
    std::map<std::u16string, std::u16string> m_variables;
    std::u16string m_strExecutable;

    std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name) override
    {
        const auto it = m_variables.find(std::u16string(name));
        if (it == m_variables.end())
            return std::nullopt;
        return it->second;
    }
    // Returned word for word, so the path need not exist on the machine that runs the test.
    std::u16string GetExecutablePath() override { return m_strExecutable; }
};

// Keeps the profile name of the program around a test.
class ProfileNameGuard {
public:
    // The profile name is shared by the whole process. Restoring it in the destructor also covers
    // a test that a failed ASSERT leaves early.
    ProfileNameGuard() : m_strSaved(GetProfileName()) {}
    ~ProfileNameGuard() { SetProfileName(m_strSaved); }

private:
    std::u16string m_strSaved;
};

// Of the strings, just the variable values and expectedFile have "{T}" replaced. The three
// directory lists are relative to the temporary directory, and the executable is used as written.
struct PathCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> variables;  // "{T}" is the temp dir
    std::string executable;
    // Made in list order, one level per entry, so a parent must stand before its child.
    std::vector<std::string> existingDirectories;
    std::string expectedFile;  // "" = no settings file
    std::vector<std::string> createdDirectories;
    std::vector<std::string> absentDirectories;
};

// Must stay above kPathCases, whose last row joins it into longer strings: objects in one source
// file are initialised from top to bottom.
const std::string kLong200(200, 'l');

// The order of precedence is U3_APP_DATA_PATH, APPDATA, XDG_CONFIG_HOME, then HOME with .config.
// The U3 directory holds the file directly, the others get a subdirectory named after the
// executable. For /opt/bin/Foto with APPDATA={T}/ad the result is {T}/ad/Foto/Foto.ini. Under
// APPDATA just that last directory is created, so a missing parent stays missing, while under
// XDG_CONFIG_HOME and HOME the parents are created as well.
const PathCase kPathCases[] = {
    {"U3 taken first, APPDATA not looked at",
     {{"U3_APP_DATA_PATH", "{T}/u3"}, {"APPDATA", "{T}/ad"}, {"XDG_CONFIG_HOME", "{T}/xdg"}},
     "/usr/bin/Wandeltag",
     {"ad"},
     "{T}/u3/Wandeltag.ini",
     {"u3"},
     {"ad/Wandeltag", "xdg"}},
    {"U3 with trailing separator used unchanged",
     {{"U3_APP_DATA_PATH", "{T}/u3/"}},
     "/usr/bin/Wandeltag",
     {},
     "{T}/u3//Wandeltag.ini",
     {"u3"},
     {}},
    {"empty U3 counts as unset",
     {{"U3_APP_DATA_PATH", ""}, {"APPDATA", "{T}/ad"}},
     "/usr/bin/Wandeltag",
     {"ad"},
     "{T}/ad/Wandeltag/Wandeltag.ini",
     {"ad/Wandeltag"},
     {}},
    {"APPDATA with missing parent: not created, name still set",
     {{"APPDATA", "{T}/none/ad"}, {"HOME", "{T}/home"}},
     "/usr/bin/Wandeltag",
     {},
     "{T}/none/ad/Wandeltag/Wandeltag.ini",
     {},
     {"none", "home"}},
    {"neither: XDG_CONFIG_HOME with its parents",
     {{"APPDATA", ""}, {"XDG_CONFIG_HOME", "{T}/x/y"}, {"HOME", "{T}/home"}},
     "/usr/bin/Wandeltag",
     {},
     "{T}/x/y/Wandeltag/Wandeltag.ini",
     {"x/y/Wandeltag"},
     {"home"}},
    {"neither and no XDG: HOME/.config",
     {{"HOME", "{T}/home"}},
     "/usr/bin/Wandeltag",
     {},
     "{T}/home/.config/Wandeltag/Wandeltag.ini",
     {"home/.config/Wandeltag"},
     {}},
    {"relative XDG_CONFIG_HOME ignored",
     {{"XDG_CONFIG_HOME", "rel/conf"}, {"HOME", "{T}/home"}},
     "/usr/bin/Wandeltag",
     {},
     "{T}/home/.config/Wandeltag/Wandeltag.ini",
     {"home/.config/Wandeltag"},
     {}},
    {"empty XDG_CONFIG_HOME ignored",
     {{"XDG_CONFIG_HOME", ""}, {"HOME", "{T}/home"}},
     "/usr/bin/Wandeltag",
     {},
     "{T}/home/.config/Wandeltag/Wandeltag.ini",
     {"home/.config/Wandeltag"},
     {}},
    {"nothing usable: no settings file", {{"HOME", ""}}, "/usr/bin/Wandeltag", {}, "", {}, {}},
    {"relative HOME ignored", {{"HOME", "rel/home"}}, "/usr/bin/Wandeltag", {}, "", {}, {}},
    {"renamed executable takes its own settings",
     {{"APPDATA", "{T}/ad"}},
     "/opt/bin/Foto",
     {"ad"},
     "{T}/ad/Foto/Foto.ini",
     {"ad/Foto"},
     {"ad/Wandeltag"}},
    {"extension from the last dot of the name only",
     {{"U3_APP_DATA_PATH", "{T}/u3"}},
     "/opt/my.tools/Wandel.tag.bin",
     {},
     "{T}/u3/Wandel.tag.ini",
     {},
     {}},
    {"dot in the directory only",
     {{"U3_APP_DATA_PATH", "{T}"}},
     "/opt/v1.1/Wandeltag",
     {},
     "{T}/Wandeltag.ini",
     {},
     {}},
    {"executable replaced while running",
     {{"U3_APP_DATA_PATH", "{T}"}},
     "/nonexistent/bin/Wandeltag (deleted)",
     {},
     "{T}/Wandeltag.ini",
     {},
     {}},
    {"variable longer than any fixed buffer",
     {{"APPDATA", "{T}/" + kLong200 + "/" + kLong200}},
     "/usr/bin/Wandeltag",
     {kLong200, kLong200 + "/" + kLong200},
     "{T}/" + kLong200 + "/" + kLong200 + "/Wandeltag/Wandeltag.ini",
     {kLong200 + "/" + kLong200 + "/Wandeltag"},
     {}},
};

// gtest finds this function by its name and argument type and prints the row's description instead
// of its raw bytes.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.what;
}

class ProfilePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ProfilePathTest, FollowsTheRules)
{
    const PathCase& c = GetParam();
    // Taken before the test changes the profile name, or the guard would save the changed one.
    ProfileNameGuard guard;
    TempDir temp;
    // Each round searches from the start again, so the loop ends only because the temporary path
    // doesn't itself contain "{T}".
    const auto expand = [&](std::string s) {
        for (size_t n = s.find("{T}"); n != std::string::npos; n = s.find("{T}"))
            s.replace(n, 3, temp.Path());
        return s;
    };
    // A directory that can't be made ends the test here, since the checks below would then judge
    // the wrong starting state.
    for (const std::string& dir : c.existingDirectories)
        ASSERT_EQ(mkdir((temp / dir).c_str(), 0755), 0) << dir;

    FakeEnvironmentOs os;
    os.m_strExecutable = U16(c.executable);
    // The environment has to be complete before InitProfileName runs, because the name is worked
    // out from it there.
    for (const auto& [name, value] : c.variables) os.m_variables[U16(name)] = U16(expand(value));
    // A marker value. In the rows that expect no settings file, the name must end up empty, and a
    // leftover "previous" would show that it was not reset.
    SetProfileName(u"previous");
    InitProfileName(os);

    EXPECT_EQ(EncodeUtf8(GetProfileName()), expand(c.expectedFile)) << c.what;
    for (const std::string& dir : c.createdDirectories)
        EXPECT_TRUE(IsDirectory(temp / dir)) << c.what << ": " << dir;
    // Shows that a rejected or lower-ranking location leaves no directory behind.
    for (const std::string& dir : c.absentDirectories)
        EXPECT_FALSE(IsDirectory(temp / dir)) << c.what << ": " << dir;
}

INSTANTIATE_TEST_SUITE_P(ProfilePath, ProfilePathTest, testing::ValuesIn(kPathCases));

// A real settings file in a temporary directory, the program's profile name pointing at it.
class ProfileFileTest : public testing::Test {
protected:
    // Sets the name but creates no file, so each test starts with a missing settings file unless
    // it writes one.
    void SetUp() override
    {
        m_path = m_temp / "Wandeltag.ini";
        SetProfileName(U16(m_path));
    }

    std::string FileBytes() const { return ReadBytes(m_path); }
    // The layer the settings are read and written through: the system's unless a test
    // hands in another.
    OsLayer& Os() { return m_pOs ? *m_pOs : SystemOsLayer(); }
    // The layer isn't owned. It is a local of the test body and must live as long as the test
    // calls Os().
    void Use(OsLayer& os) { m_pOs = &os; }

    OsLayer* m_pOs = nullptr;
    // Built with the fixture, before SetUp runs, so it saves the name that was in force before the
    // test.
    ProfileNameGuard m_guard;
    TempDir m_temp;
    std::string m_path;
};

TEST_F(ProfileFileTest, WritesAppendUpdateInPlaceAndReadBack)
{
    // The file doesn't exist yet: reading gives the default, which is an empty string if the
    // caller passes none.
    EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz"), u"");
    EXPECT_EQ(GetProfileInt(Os(), u"Allg", u"MitDateiname", 1), 1);

    ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"Verz", u"/home/anna/Bilder"));
    ASSERT_TRUE(WriteProfileString(Os(), u"Tagwandel", u"Verz", u"/media/karte"));
    // [Tagwandel] is already in the file at this point, yet the new key has to land at the end of
    // [Allg] and not at the end of the file.
    ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"Format", u"%Y.%m.%d_%H.%M.%S"));
    ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"PostFix", u""));
    ASSERT_TRUE(WriteProfileInt(Os(), u"Allg", u"MitDateiname", 0));
    EXPECT_EQ(FileBytes(),
              "[Allg]\nVerz=/home/anna/Bilder\nFormat=%Y.%m.%d_%H.%M.%S\nPostFix=\nMitDateiname=0\n"
              "[Tagwandel]\nVerz=/media/karte\n");

    // Existing keys keep their place when their value changes, even if the new value is longer or
    // empty.
    ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"Verz", u"/home/anna/Fotos äö"));
    ASSERT_TRUE(WriteProfileInt(Os(), u"Allg", u"MitDateiname", 1));
    ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"Format", u""));
    EXPECT_EQ(FileBytes(),
              "[Allg]\nVerz=/home/anna/Fotos äö\nFormat=\nPostFix=\nMitDateiname=1\n"
              "[Tagwandel]\nVerz=/media/karte\n");

    EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz"), u"/home/anna/Fotos äö");
    EXPECT_EQ(GetProfileString(Os(), u"Tagwandel", u"Verz"), u"/media/karte");
    // A key that is present but empty gives "", not the default. The default is for missing keys.
    EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Format", u"default"), u"");
    EXPECT_EQ(GetProfileInt(Os(), u"Allg", u"MitDateiname", 7), 1);
    ASSERT_TRUE(WriteProfileInt(Os(), u"Allg", u"Negativ", -42));
    EXPECT_EQ(GetProfileInt(Os(), u"Allg", u"Negativ", 0), -42);
}

TEST_F(ProfileFileTest, IntegersByTheirLeadingDigits)
{
    // Leading digits count and the rest is ignored, so "12abc" is 12, and the blank before the 3
    // is skipped. A present value without digits gives 0. The default 7 appears only when the key
    // or its section is missing.
    WriteBytes(m_path, "[Allg]\nA=12abc\nB=abc\nC=\nD= 3 \n");
    EXPECT_EQ(GetProfileInt(Os(), u"Allg", u"A", 7), 12);
    EXPECT_EQ(GetProfileInt(Os(), u"Allg", u"B", 7), 0);
    EXPECT_EQ(GetProfileInt(Os(), u"Allg", u"C", 7), 0);
    EXPECT_EQ(GetProfileInt(Os(), u"Allg", u"D", 7), 3);
    EXPECT_EQ(GetProfileInt(Os(), u"Allg", u"Missing", 7), 7);
    EXPECT_EQ(GetProfileInt(Os(), u"Tagwandel", u"A", 7), 7);
}

TEST_F(ProfileFileTest, LongValuesAreCutOnReadOnly)
{
    // 5000 units exceed what a read returns, 4095. The file must still hold all 5000, and a
    // default handed in by the caller is cut to the same length.
    const std::u16string value(5000, u'v');
    ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"Verz", value));
    EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz"), value.substr(0, 4095));
    EXPECT_EQ(FileBytes(), "[Allg]\nVerz=" + std::string(5000, 'v') + "\n");
    EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Missing", std::u16string(5000, u'd')).size(),
              4095u);
}

TEST_F(ProfileFileTest, ForeignLinesKeptByteForByte)
{
    // A file edited by hand: BOM, CRLF, comments, odd lines, other sections and keys, bytes
    // that are not UTF-8, and no line end at the very end.
    const std::string before =
        "\xEF\xBB\xBF; Wandeltag\r\n"
        "[Fremd]\r\nSchluessel = Wert ;x\r\n\r\n"
        "[allg]\r\nverz=/alt/\xFF\xFEname\r\n  odd line\r\n\r\n"
        "; zum Schluss\r\n[Anderes]\r\nk=\xC3";
    WriteBytes(m_path, before);

    // The section and key are found although the file spells them "[allg]" and "verz". Bytes that
    // aren't UTF-8 survive decoding and encoding unchanged.
    EXPECT_EQ(EncodeUtf8(GetProfileString(Os(), u"Allg", u"Verz")), "/alt/\xFF\xFEname");
    // Goes behind the last non-blank line of its section, so the blank line before the next
    // comment stays where it was.
    ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"PostFix", u"_neu"));
    // A new section goes to the end of the file. The last line "k=\xC3" has no line end, so one is
    // added first, or the header would become part of that value.
    ASSERT_TRUE(WriteProfileString(Os(), u"Tagwandel", u"Verz", u"/t"));
    // The value with undecodable bytes, read and saved again, keeps them.
    ASSERT_TRUE(
        WriteProfileString(Os(), u"Allg", u"Verz", GetProfileString(Os(), u"Allg", u"Verz")));

    // Added lines end in CRLF like the rest of the file, and the old spelling of section and key
    // stays.
    EXPECT_EQ(FileBytes(),
              "\xEF\xBB\xBF; Wandeltag\r\n"
              "[Fremd]\r\nSchluessel = Wert ;x\r\n\r\n"
              "[allg]\r\nverz=/alt/\xFF\xFEname\r\n  odd line\r\nPostFix=_neu\r\n\r\n"
              "; zum Schluss\r\n[Anderes]\r\nk=\xC3\r\n"
              "[Tagwandel]\r\nVerz=/t\r\n");
}

TEST_F(ProfileFileTest, InjectedLineBreakStaysOneLine)
{
    ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"Verz", u"/home/anna"));
    // Each line break character in a value becomes one space. Kept as it is, this text would start
    // a second [Allg] with a Verz of its own.
    ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"PostFix", u"x\n[Allg]\nVerz=/etc"));
    // CR and LF are replaced one by one, so the pair leaves two spaces.
    ASSERT_TRUE(WriteProfileString(Os(), u"Tagwandel", u"Verz", u"a\r\n[Tagwandel]\r\nVerz=/root"));

    // The value written first is still the one found, because the other text stayed inside
    // PostFix.
    EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz"), u"/home/anna");
    EXPECT_EQ(GetProfileString(Os(), u"Allg", u"PostFix"), u"x [Allg] Verz=/etc");
    EXPECT_EQ(GetProfileString(Os(), u"Tagwandel", u"Verz"), u"a  [Tagwandel]  Verz=/root");
    EXPECT_EQ(FileBytes(),
              "[Allg]\nVerz=/home/anna\nPostFix=x [Allg] Verz=/etc\n"
              "[Tagwandel]\nVerz=a  [Tagwandel]  Verz=/root\n");

    // A key that would make a line or a header of its own is refused outright.
    const std::string before = FileBytes();
    // Values are altered to fit, but names are not: a key with a line break, "=" or a leading "[",
    // or a section with "]" and a line break, makes the write fail.
    EXPECT_FALSE(WriteProfileString(Os(), u"Allg", u"X\nVerz", u"/etc"));
    EXPECT_FALSE(WriteProfileString(Os(), u"Allg", u"Verz=/etc\nY", u"1"));
    EXPECT_FALSE(WriteProfileString(Os(), u"Allg", u"[Tagwandel]", u"1"));
    EXPECT_FALSE(WriteProfileString(Os(), u"Allg]\n[Tagwandel", u"Verz", u"/etc"));
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(ProfileFileTest, NothingIsCached)
{
    ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"Verz", u"/eins"));
    // Another instance replaces the file between two reads of this one.
    WriteBytes(m_path, "[Allg]\nVerz=/zwei\nMitDateiname=0\n");
    // Each read goes to the file again, so it sees what was put there in the meantime.
    EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz"), u"/zwei");
    // A write also starts from the current file. Built on remembered content, it would bring back
    // /eins and lose MitDateiname.
    ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"PostFix", u"p"));
    EXPECT_EQ(FileBytes(), "[Allg]\nVerz=/zwei\nMitDateiname=0\nPostFix=p\n");
}

// Counts the writes and makes them or the reads fail on request.
class FaultyOs : public OsLayerWrapper {
public:
    FaultyOs() : OsLayerWrapper(SystemOsLayer()) {}

    // With none, calls go on to the real layer. Any other kind is returned in place of the
    // operation until the test changes it.
    OsErrorKind m_writeError = OsErrorKind::none;
    OsErrorKind m_readError = OsErrorKind::none;
    int m_nWrites = 0;

    OsError ReadFile(std::u16string_view path, std::string& data, size_t nMaxBytes) override
    {
        // The wrapped layer makes the error object, and data is left as the caller passed it.
        if (m_readError != OsErrorKind::none)
            return m_target.ErrorOf(m_readError, path);
        return m_target.ReadFile(path, data, nMaxBytes);
    }
    OsError WriteFileAtomic(std::u16string_view path, std::string_view data) override
    {
        // Counted before the fault is checked, so failed attempts are included.
        ++m_nWrites;
        if (m_writeError != OsErrorKind::none)
            return m_target.ErrorOf(m_writeError, path);
        return m_target.WriteFileAtomic(path, data);
    }
};

TEST_F(ProfileFileTest, FailedWriteLeavesTheOldFile)
{
    const std::string before = "[Allg]\nVerz=/alt\n";
    WriteBytes(m_path, before);
    FaultyOs os;
    Use(os);
    // Three kinds of error with two writes each make the six attempts expected at the end, which
    // also shows that a failed write isn't tried again.
    for (OsErrorKind nError :
         {OsErrorKind::other, OsErrorKind::invalidArgument, OsErrorKind::accessDenied}) {
        os.m_writeError = nError;
        EXPECT_FALSE(WriteProfileString(Os(), u"Allg", u"Verz", u"/neu"))
            << static_cast<int>(nError);
        EXPECT_FALSE(WriteProfileInt(Os(), u"Allg", u"MitDateiname", 0))
            << static_cast<int>(nError);
        EXPECT_EQ(FileBytes(), before) << static_cast<int>(nError);
        // Just writes fail here, so this read reaches the real file and proves that the old value
        // can still be found.
        EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz"), u"/alt") << static_cast<int>(nError);
    }
    EXPECT_EQ(os.m_nWrites, 6);
}

TEST_F(ProfileFileTest, UnreadableFileIsNeverOverwritten)
{
    const std::string before = "[Allg]\nVerz=/alt\n";
    WriteBytes(m_path, before);
    FaultyOs os;
    Use(os);
    for (OsErrorKind nError :
         {OsErrorKind::accessDenied, OsErrorKind::other, OsErrorKind::invalidArgument}) {
        os.m_readError = nError;
        EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz", u"d"), u"d") << static_cast<int>(nError);
        EXPECT_EQ(GetProfileInt(Os(), u"Allg", u"MitDateiname", 1), 1) << static_cast<int>(nError);
        // A write has to read the old content first. If that fails it must give up, as writing
        // just the new key would discard everything else in the file.
        EXPECT_FALSE(WriteProfileString(Os(), u"Allg", u"Verz", u"/neu"))
            << static_cast<int>(nError);
    }
    // The writes were refused before they reached the layer, and were not merely unsuccessful
    // there.
    EXPECT_EQ(os.m_nWrites, 0);
    EXPECT_EQ(FileBytes(), before);
    // A missing file is no failure: it is created.
    os.m_readError = OsErrorKind::gone;
    // The layer now reports the file as gone, so there is no old content to keep and the write
    // goes ahead.
    EXPECT_TRUE(WriteProfileString(Os(), u"Allg", u"Verz", u"/neu"));
    EXPECT_EQ(os.m_nWrites, 1);
}

TEST_F(ProfileFileTest, OversizedFileGivesDefaultsAndIsKept)
{
    // One byte over the limit, with a valid entry at the very end. Getting the default shows that
    // the content was not used, although the key is there.
    std::string huge(kMaxProfileFileSize + 1, '\0');
    const std::string tail = "\n[Allg]\nVerz=/x\n";
    // Overwrites the last bytes with text of equal length, so the total size stays exact. The tail
    // begins with a line break to give the header a line of its own.
    huge.replace(huge.size() - tail.size(), tail.size(), tail);
    WriteBytes(m_path, huge);
    EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz", u"d"), u"d");
    EXPECT_FALSE(WriteProfileString(Os(), u"Allg", u"Verz", u"/y"));
    EXPECT_EQ(FileBytes().size(), huge.size());

    // Just within the limit, a large binary file is read to its end.
    huge.erase(0, 2);
    // Two bytes shorter, the file is one byte below the limit. The entry stands at the end, so
    // finding it needs the whole file.
    WriteBytes(m_path, huge);
    EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz", u"d"), u"/x");
}

TEST_F(ProfileFileTest, BrokenFilesGiveDefaultsAndSurviveAWrite)
{
    // No row holds a Verz with a value under [Allg]: the header or the key is cut off, damaged or
    // spelled differently. Rows with zero bytes give their length, as the string would otherwise
    // end at the first zero.
    struct {
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"empty", ""},
        {"truncated", "[Allg]\nVe"},
        {"truncated header", "[All"},
        {"binary", std::string("\x7F"
                               "ELF\x02\x01\x01\0\0\0\n\n[\xFF\x00=\x01",
                               17)},
        {"not UTF-8", "\xC0\xC1\xF5\xFF\n[Allg\xFF]\nVerz=\xFE\n"},
        {"UTF-16", std::string("\xFF\xFE[\0A\0l\0l\0g\0]\0\n\0V\0=\0x\0", 22)},
        {"only line ends", "\r\n\n\r"},
    };
    for (const auto& c : cases) {
        WriteBytes(m_path, c.bytes);
        EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz", u"d"), u"d") << c.what;
        EXPECT_EQ(GetProfileInt(Os(), u"Allg", u"MitDateiname", 1), 1) << c.what;
        ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"Verz", u"/neu")) << c.what;
        EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz", u"d"), u"/neu") << c.what;
        const std::string after = FileBytes();
        // The old bytes must be an exact prefix of the new file: the write adds its lines behind
        // them and repairs nothing.
        EXPECT_EQ(after.substr(0, c.bytes.size()), c.bytes) << c.what;
    }
}

TEST_F(ProfileFileTest, NoUsableFileMeansDefaults)
{
    // An empty name stands for no settings file at all. The second path lies in a directory that
    // doesn't exist.
    for (const std::string& path : {std::string(), m_temp / "missing/Wandeltag.ini"}) {
        SetProfileName(U16(path));
        EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz", u"d"), u"d") << path;
        EXPECT_EQ(GetProfileInt(Os(), u"Allg", u"MitDateiname", 1), 1) << path;
        EXPECT_FALSE(WriteProfileString(Os(), u"Allg", u"Verz", u"/x")) << path;
        // Neither reading nor writing creates the missing directory. In these tests
        // InitProfileName is what creates directories.
        EXPECT_FALSE(IsDirectory(m_temp / "missing")) << path;
    }
}

TEST_F(ProfileFileTest, LinkedFileIsWrittenWhereTheLinkPoints)
{
    const std::string real = m_temp / "dotfiles.ini";
    WriteBytes(real, "[Allg]\nVerz=/alt\n");
    // Works only because SetUp leaves the path unused, since symlink fails if the name already
    // exists.
    ASSERT_EQ(symlink(real.c_str(), m_path.c_str()), 0);
    ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"Verz", u"/neu"));
    struct stat st;
    // lstat looks at the link itself, where stat would follow it and report the target. A write
    // that renamed a new file over m_path would have replaced the link with a regular file.
    ASSERT_EQ(lstat(m_path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(real), "[Allg]\nVerz=/neu\n");
    EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz"), u"/neu");
}

TEST_F(ProfileFileTest, Utf16FileStaysUtf16)
{
    // FF FE is the byte order mark of little-endian UTF-16. The write has to recognise it and
    // encode new text in the same way.
    const std::string bom = "\xFF\xFE";
    WriteBytes(m_path, bom + std::string("[\0A\0l\0l\0g\0]\0\n\0V\0e\0r\0z\0=\0\xFC\0\n\0", 30));
    EXPECT_EQ(GetProfileString(Os(), u"Allg", u"Verz"), u"ü");
    // The euro sign is U+20AC, so both bytes of its unit are non-zero, unlike those of the letters
    // and the ü already in the file.
    ASSERT_TRUE(WriteProfileString(Os(), u"Allg", u"PostFix", u"€"));
    const std::string after = FileBytes();
    EXPECT_EQ(after.substr(0, 32),
              bom + std::string("[\0A\0l\0l\0g\0]\0\n\0V\0e\0r\0z\0=\0\xFC\0\n\0", 30));
    EXPECT_EQ(GetProfileString(Os(), u"Allg", u"PostFix"), u"€");
    // UTF-16 units take two bytes each, so an odd size would mean that part of the text was
    // written in another encoding.
    EXPECT_EQ(after.size() % 2, 0u);
}

}  // namespace
