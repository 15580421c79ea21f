// Runs the built wandeltag-cli on real temporary directories and checks its output, its exit
// status and the files on disk.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codec/Utf16.h"
#include "core/DateValue.h"
#include "core/Scan.h"
#include "core/SetDateJob.h"
#include "core/Undo.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

// 01.05.2012 14:03:09 and 05.03.2011 14:07:09 in UTC, the child's zone.
constexpr int64_t kMay2012 = 1335880989;
constexpr int64_t kMarch2011 = 1299334029;

struct CliResult {
    int nStatus = -1;  // exit status; -1 when the program did not exit normally
    std::string strOut;
    std::string strErr;
};

// The settings folder of every run of the program in these tests, so that their run journals
// stay out of the user's own.
const TempDir& ConfigHome()
{
    static const TempDir configHome;
    return configHome;
}

// Runs the program with the arguments, TZ=UTC0 and the tests' settings folder, and collects
// both output streams.
CliResult RunCliOnce(const std::vector<std::string>& args)
{
    std::vector<std::string> env;
    for (char** p = environ; *p; ++p) {
        if (std::strncmp(*p, "TZ=", 3) != 0 && std::strncmp(*p, "XDG_CONFIG_HOME=", 16) != 0 &&
            std::strncmp(*p, "APPDATA=", 8) != 0 && std::strncmp(*p, "U3_APP_DATA_PATH=", 17) != 0)
            env.emplace_back(*p);
    }
    env.emplace_back("TZ=UTC0");
    env.emplace_back("XDG_CONFIG_HOME=" + ConfigHome().Path());
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    // WANDELTAG_CLI_EXE runs another build of the program, through WANDELTAG_CLI_RUNNER when
    // set: the Windows program under Wine gets the same cases and expected lines.
    const char* pExe = std::getenv("WANDELTAG_CLI_EXE");
    const char* pRunner = std::getenv("WANDELTAG_CLI_RUNNER");
    std::string program = pExe ? pExe : WANDELTAG_CLI_PATH;
    std::vector<std::string> argStore = args;
    if (pExe && pRunner) {
        argStore.insert(argStore.begin(), program);
        program = pRunner;
    }
    std::vector<char*> argv{program.data()};
    for (std::string& s : argStore) argv.push_back(s.data());
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        execvpe(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    CliResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* targets[2] = {&result.strOut, &result.strErr};
    int nOpen = 2;
    while (nOpen > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buf[65536];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                targets[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --nOpen;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

CliResult RunCli(const std::vector<std::string>& args)
{
    CliResult result = RunCliOnce(args);
    // Now and then Wine ends with 1 at once, in a few milliseconds, without having started
    // the program (seen once in a CI run, for "frob"). The program itself never ends with 1
    // without a word on either stream, so under an emulator such a start is tried again.
    for (int nTry = 0; nTry < 2 && std::getenv("WANDELTAG_CLI_RUNNER") && result.nStatus == 1 &&
                       result.strOut.empty() && result.strErr.empty();
         ++nTry) {
        std::fprintf(stderr, "RunCli: the emulator ended with 1 and no output; started again\n");
        result = RunCliOnce(args);
    }
    return result;
}

// True when the tests run another build of the program (the Windows one under Wine).
bool OtherBuild()
{
    return std::getenv("WANDELTAG_CLI_EXE") != nullptr;
}

// The names of the directory's non-directory entries in name order: the scan's order on
// every platform.
std::vector<std::string> NameOrder(const TempDir& dir)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.Path().c_str());
    while (dirent* e = readdir(d)) {
        struct stat st;
        const std::string name = e->d_name;
        if (name != "." && name != ".." && stat((dir / name).c_str(), &st) == 0 &&
            !S_ISDIR(st.st_mode))
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return CompareFileNames(DecodeUtf8(a), DecodeUtf8(b)) < 0;
    });
    return names;
}

std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t nStart = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == sep) {
            parts.push_back(text.substr(nStart, i - nStart));
            nStart = i + 1;
        }
    }
    return parts;
}

// The output's lines; every line must end in a newline.
std::vector<std::string> Lines(const std::string& text)
{
    if (text.empty())
        return {};
    EXPECT_EQ(text.back(), '\n') << text;
    return Split(text.substr(0, text.size() - 1), '\n');
}

// Turns an escaped output text back into its bytes; fails the test on a malformed escape.
std::string Unescape(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (i + 1 >= text.size()) {
            ADD_FAILURE() << "dangling backslash in " << text;
            break;
        }
        const char c = text[++i];
        if (c == '\\') {
            bytes += '\\';
        } else if (c == 't') {
            bytes += '\t';
        } else if (c == 'n') {
            bytes += '\n';
        } else if (c == 'x' && i + 2 < text.size() && isxdigit(text[i + 1]) &&
                   isxdigit(text[i + 2])) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            ADD_FAILURE() << "bad escape in " << text;
        }
    }
    return bytes;
}

// ---- rename --dry-run -------------------------------------------------------------------

struct RenamePreviewCase {
    std::vector<std::string> options;
    std::map<std::string, std::string> newNames;  // old name -> new-name column
};

void PrintTo(const RenamePreviewCase& c, std::ostream* os)
{
    for (const std::string& o : c.options) *os << o << ' ';
}

class CliRenamePreview : public testing::TestWithParam<RenamePreviewCase> {};

TEST_P(CliRenamePreview, PrintsOneExactRowPerFileInScanOrderAndChangesNothing)
{
    TempDir dir;
    dir.AddFile("IMG_0815.JPG", kMay2012);
    dir.AddFile("b.txt", kMay2012);
    dir.AddDir("Ordner");

    std::vector<std::string> args{"rename", dir.Path(), "--dry-run"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const CliResult result = RunCli(args);

    EXPECT_EQ(result.nStatus, 0);
    EXPECT_EQ(result.strErr, "2 Datei(en) im Verzeichnis gefunden\n");
    std::vector<std::string> expected;
    for (const std::string& name : NameOrder(dir))
        expected.push_back("01.05.2012 14:03:09\t" + name + "\t" + GetParam().newNames.at(name));
    EXPECT_EQ(Lines(result.strOut), expected);
    EXPECT_EQ(NameOrder(dir).size(), 2u);
    EXPECT_EQ(dir.ModTime("IMG_0815.JPG"), kMay2012);
    EXPECT_EQ(dir.ModTime("b.txt"), kMay2012);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CliRenamePreview,
    testing::Values(RenamePreviewCase{{},
                                      {{"IMG_0815.JPG", "2012.05.01_14.03.09.JPG"},
                                       {"b.txt", "2012.05.01_14.03.09.txt"}}},
                    RenamePreviewCase{{"--pattern", "4", "--with-name", "--postfix", "_Urlaub",
                                       "--correction", "-3600"},
                                      {{"IMG_0815.JPG", "20120501130309_IMG_0815_Urlaub.JPG"},
                                       {"b.txt", "20120501130309_b_Urlaub.txt"}}},
                    RenamePreviewCase{
                        {"--pattern=5", "--correction=+51"},
                        {{"IMG_0815.JPG", "120501140400.JPG"}, {"b.txt", "120501140400.txt"}}}));

// ---- set-date --dry-run -----------------------------------------------------------------

struct SetDatePreviewCase {
    std::vector<std::string> options;
    int32_t nCorrection;
    std::string strOkDate;  // the date column of both names that give a date
    // Their status: what the run will do with them.
    std::string strStatus = "Ok";
};

void PrintTo(const SetDatePreviewCase& c, std::ostream* os)
{
    for (const std::string& o : c.options) *os << o << ' ';
}

class CliSetDatePreview : public testing::TestWithParam<SetDatePreviewCase> {};

// The accepted corrections reach the job as exactly that number of seconds.
TEST_P(CliSetDatePreview, PrintsNameDateAndStatusPerFile)
{
    TempDir dir;
    dir.AddFile("2011.03.05_14.07.09.jpg", kMay2012);
    dir.AddFile("110305140709.png", kMay2012);
    dir.AddFile("notes.txt", kMay2012);

    std::vector<std::string> args{"set-date", dir.Path(), "--dry-run"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const CliResult result = RunCli(args);

    EXPECT_EQ(result.nStatus, 0);
    EXPECT_EQ(result.strErr, "3 Datei(en) im Verzeichnis gefunden\n");
    // A name without a date shows what the dialog's date column shows for it.
    CDateValue noDate;
    ASSERT_FALSE(DateFromName(u"notes.txt", GetParam().nCorrection, noDate));
    std::vector<std::string> expected;
    for (const std::string& name : NameOrder(dir)) {
        if (name == "notes.txt")
            expected.push_back(name + "\t" + EncodeUtf8(noDate.Format(kDisplayDateFormat)) +
                               "\tFehler: kein Datum im Dateinamen");
        else
            expected.push_back(name + "\t" + GetParam().strOkDate + "\t" + GetParam().strStatus);
    }
    EXPECT_EQ(Lines(result.strOut), expected);
    EXPECT_EQ(dir.ModTime("notes.txt"), kMay2012);
    EXPECT_EQ(dir.ModTime("2011.03.05_14.07.09.jpg"), kMay2012);
}

INSTANTIATE_TEST_SUITE_P(
    Corrections, CliSetDatePreview,
    testing::Values(
        SetDatePreviewCase{{}, 0, "05.03.2011 14:07:09"},
        SetDatePreviewCase{{"--correction", "+90"}, 90, "05.03.2011 14:08:39"},
        SetDatePreviewCase{{"--correction", "-3600"}, -3600, "05.03.2011 13:07:09"},
        SetDatePreviewCase{{"--correction", "2147483647"}, 2147483647, "23.03.2079 17:21:16"},
        // No time stamp holds a date before 1970: the run would end at the first such file.
        SetDatePreviewCase{{"--correction=-2147483648"}, INT32_MIN, "15.02.1943 10:53:01",
                           "Fehler: Datum vor 1970 oder nach 3000, das kann kein Zeitstempel "
                           "halten – der Lauf endet hier"}));

// ---- real runs and their exit statuses --------------------------------------------------

TEST(CliRun, RenameRenamesEveryFile)
{
    TempDir dir;
    dir.AddFile("IMG_0815.JPG", kMay2012);
    dir.AddFile("b.txt", kMay2012);
    dir.AddDir("Ordner");

    const CliResult result = RunCli({"rename", dir.Path(), "--with-name"});

    EXPECT_EQ(result.nStatus, 0);
    EXPECT_EQ(result.strOut, "Fertig (Es wurden 2 Dateien umbenannt)\n");
    EXPECT_EQ(result.strErr, "");
    EXPECT_EQ(dir.ModTime("2012.05.01_14.03.09_IMG_0815.JPG"), kMay2012);
    EXPECT_EQ(dir.ModTime("2012.05.01_14.03.09_b.txt"), kMay2012);
    EXPECT_FALSE(dir.Exists("IMG_0815.JPG"));
    EXPECT_FALSE(dir.Exists("b.txt"));
    EXPECT_TRUE(dir.Exists("Ordner"));
}

// A second run over a renamed folder renames nothing, fails nothing and says so.
TEST(CliRun, RenameTwiceChangesNothingTheSecondTime)
{
    TempDir dir;
    dir.AddFile("IMG_0815.JPG", kMay2012);
    dir.AddFile("README", kMay2012);
    dir.AddDir("2012.05.01.14.03.09");  // README gets a counter after the whole name

    const CliResult first = RunCli({"rename", dir.Path(), "--pattern", "2"});
    EXPECT_EQ(first.strOut, "Fertig (Es wurden 2 Dateien umbenannt)\n");
    EXPECT_TRUE(dir.Exists("2012.05.01.14.03.09.1"));
    EXPECT_TRUE(dir.Exists("2012.05.01.14.03.09.JPG"));

    const CliResult second = RunCli({"rename", dir.Path(), "--pattern", "2"});
    EXPECT_EQ(second.nStatus, 0);
    EXPECT_EQ(second.strOut, "Fertig (Es wurden 0 Dateien umbenannt)\n2 Dateien hatten ihren "
                             "Namen schon und behalten ihn.\n");
    EXPECT_EQ(second.strErr, "");
    EXPECT_TRUE(dir.Exists("2012.05.01.14.03.09.1"));
    EXPECT_TRUE(dir.Exists("2012.05.01.14.03.09.JPG"));
}

TEST(CliRun, RenameReportsAFileItCannotRenameAndExitsWith1)
{
    if (OtherBuild())
        GTEST_SKIP() << "a dangling symbolic link has no Windows counterpart";
    TempDir dir;
    dir.AddFile("IMG_0815.JPG", kMay2012);
    dir.AddSymlink("kaputt.lnk", "nirgends");  // listed, with no time to name it by

    const CliResult result = RunCli({"rename", dir.Path()});

    EXPECT_EQ(result.nStatus, 1);
    EXPECT_EQ(result.strOut, "Fertig (Es wurden 1 Dateien umbenannt)\nNicht umbenannt: 1\n");
    // The link's time could not be read because its target is missing: the system says so.
    EXPECT_EQ(result.strErr, "kaputt.lnk: Datei oder Verzeichnis nicht gefunden\n");
    EXPECT_TRUE(dir.Exists("kaputt.lnk"));
    EXPECT_TRUE(dir.Exists("2012.05.01_14.03.09.JPG"));
}

TEST(CliRun, SetDateWritesTheModificationTimeAndKeepsTheAccessTime)
{
    TempDir dir;
    dir.AddFile("2011.03.05_14.07.09.jpg", kMay2012, kMay2012 + 7);

    const CliResult result = RunCli({"set-date", dir.Path(), "--correction", "3600"});

    EXPECT_EQ(result.nStatus, 0);
    EXPECT_EQ(result.strOut,
              "Fertig !\nEs wurden bei 1 Dateien das Änderungsdatum erfolgreich "
              "geändert.\nFehler: 0\n");
    EXPECT_EQ(result.strErr, "");
    EXPECT_EQ(dir.ModTime("2011.03.05_14.07.09.jpg"), kMarch2011 + 3600);
    EXPECT_EQ(dir.AccessTime("2011.03.05_14.07.09.jpg"), kMay2012 + 7);
}

TEST(CliRun, SetDateCountsANameWithoutDateAsFehlerAndExitsWith1)
{
    TempDir dir;
    dir.AddFile("2011.03.05_14.07.09.jpg", kMay2012);
    dir.AddFile("notes.txt", kMay2012);

    const CliResult result = RunCli({"set-date", dir.Path()});

    EXPECT_EQ(result.nStatus, 1);
    EXPECT_EQ(result.strOut,
              "Fertig !\nEs wurden bei 1 Dateien das Änderungsdatum erfolgreich "
              "geändert.\nFehler: 1\n");
    EXPECT_EQ(result.strErr, "notes.txt: Fehler: kein Datum im Dateinamen\n");
    EXPECT_EQ(dir.ModTime("2011.03.05_14.07.09.jpg"), kMarch2011);
    EXPECT_EQ(dir.ModTime("notes.txt"), kMay2012);
}

TEST(CliRun, SetDateStoppedAtAFileExitsWith3WithTheReasonAndNoResult)
{
    TempDir dir;
    dir.AddFile("1965.01.01_00.00.00.txt", kMay2012);  // before 1970: no time stamp holds it

    const CliResult result = RunCli({"set-date", dir.Path()});

    EXPECT_EQ(result.nStatus, 3);
    EXPECT_EQ(result.strOut, "");
    // The stopping file's name, then the reason.
    EXPECT_EQ(result.strErr.rfind("1965.01.01_00.00.00.txt: ", 0), 0u) << result.strErr;
    EXPECT_GT(result.strErr.size(), std::string("1965.01.01_00.00.00.txt: \n").size());
    EXPECT_EQ(result.strErr.find("Fertig"), std::string::npos);
    EXPECT_EQ(dir.ModTime("1965.01.01_00.00.00.txt"), kMay2012);
}

// The stop line names the file and gives the reason, whose path is escaped like every name:
// the line stays one line and the bytes can be recovered.
TEST(CliRun, StopLineEscapesThePath)
{
    if (OtherBuild())
        GTEST_SKIP() << "names of bytes that are not UTF-8 exist on POSIX only";
    const std::pair<std::string, std::string> cases[] = {
        {"1965.01.01_00.00.00\ttab.txt", "1965.01.01_00.00.00\\ttab.txt"},
        {"1965.01.01_00.00.00\nline.txt", "1965.01.01_00.00.00\\nline.txt"},
        {"1965.01.01_00.00.00_\xFF.txt", "1965.01.01_00.00.00_\\xFF.txt"},
    };
    for (const auto& [name, escaped] : cases) {
        TempDir dir;
        dir.AddFile(name, kMay2012);
        const CliResult result = RunCli({"set-date", dir.Path()});
        EXPECT_EQ(result.nStatus, 3);
        EXPECT_EQ(result.strErr, escaped + ": " + dir.Path() + "/" + escaped +
                                     "\\nUngültiges Argument\n");
    }
}

// ---- escaping ---------------------------------------------------------------------------

// Every name comes out escaped so that the line stays one line with three columns, and the
// escaped text turns back into the exact bytes.
TEST(CliEscaping, NamesComeOutEscapedAndTurnBackIntoTheirBytes)
{
    if (OtherBuild())
        GTEST_SKIP() << "names of bytes that are not UTF-8 exist on POSIX only";
    const std::map<std::string, std::string> cases = {
        {"tab\there.txt", "tab\\there.txt"},
        {"x\xFF.txt", "x\\xFF.txt"},
        {"back\\slash", "back\\\\slash"},
        {"\\x41", "\\\\x41"},
        {"new\nline", "new\\nline"},
        {"ctl\x01\x1F\x7F", "ctl\\x01\\x1F\\x7F"},
        {"Grüße € \xF0\x9F\x98\x80", "Grüße € \xF0\x9F\x98\x80"},
        {"lead\xC3", "lead\\xC3"},
        {"overlong\xC0\x80", "overlong\\xC0\\x80"},
        {"surrogate\xED\xA0\x80", "surrogate\\xED\\xA0\\x80"},
        {"cut\xE2\x82", "cut\\xE2\\x82"},
        {"high\xF4\x90\x80\x80", "high\\xF4\\x90\\x80\\x80"},
    };
    TempDir dir;
    for (const auto& [name, escaped] : cases) dir.AddFile(name, kMay2012);

    const CliResult result = RunCli({"set-date", dir.Path(), "--dry-run"});

    ASSERT_EQ(result.nStatus, 0) << result.strErr;
    std::set<std::string> seen;
    for (const std::string& line : Lines(result.strOut)) {
        const std::vector<std::string> columns = Split(line, '\t');
        ASSERT_EQ(columns.size(), 3u) << line;
        const std::string name = Unescape(columns[0]);
        ASSERT_EQ(cases.count(name), 1u) << columns[0];
        EXPECT_EQ(columns[0], cases.at(name));
        seen.insert(name);
    }
    EXPECT_EQ(seen.size(), cases.size());
}

// The new-name column of the preview, turned back into bytes, is the name the run gives the
// file on disk, odd bytes and all.
TEST(CliEscaping, PreviewNamesUnescapeToTheNamesOnDisk)
{
    if (OtherBuild())
        GTEST_SKIP() << "names of bytes that are not UTF-8 exist on POSIX only";
    TempDir dir;
    dir.AddFile("tab\there.txt", kMay2012);
    dir.AddFile("x\xFF.txt", kMay2012 + 1);

    const CliResult preview = RunCli({"rename", dir.Path(), "--with-name", "--dry-run"});
    ASSERT_EQ(preview.nStatus, 0);
    std::set<std::string> newNames;
    for (const std::string& line : Lines(preview.strOut))
        newNames.insert(Unescape(Split(line, '\t').at(2)));
    EXPECT_EQ(newNames, (std::set<std::string>{"2012.05.01_14.03.09_tab\there.txt",
                                               "2012.05.01_14.03.10_x\xFF.txt"}));

    const CliResult run = RunCli({"rename", dir.Path(), "--with-name"});
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    for (const std::string& name : newNames) EXPECT_TRUE(dir.Exists(name)) << name;
}

// ---- undo --------------------------------------------------------------------------------

// The last line of "undo --list" (number, date, job, files, directory): the run a test made
// last, which must be one in the directory (the Windows program names it in its own form, so
// only the end of the path is compared).
std::vector<std::string> LastRunOf(const TempDir& dir)
{
    const CliResult list = RunCli({"undo", "--list"});
    EXPECT_EQ(list.nStatus, 0) << list.strErr;
    const std::vector<std::string> lines = Lines(list.strOut);
    if (lines.empty())
        return {};
    std::vector<std::string> last = Split(lines.back(), '\t');
    const std::string folder = dir.Path().substr(dir.Path().rfind('/') + 1);
    EXPECT_TRUE(last.size() == 5 && last[4].ends_with(folder)) << lines.back();
    return last;
}

TEST(CliUndo, RenameAndSetDateRunsAreListedAndUndoneByNumberOrAsTheLast)
{
    TempDir renamed, dated;
    renamed.AddFile("IMG_0001.JPG", kMay2012, -1, "eins");
    renamed.AddFile("IMG_0002.JPG", kMay2012 + 1, -1, "zwei");
    dated.AddFile("2011.03.05_14.07.09.jpg", kMay2012);

    ASSERT_EQ(RunCli({"rename", renamed.Path()}).nStatus, 0);
    const std::vector<std::string> renameRun = LastRunOf(renamed);
    ASSERT_EQ(renameRun.size(), 5u);
    EXPECT_EQ(renameRun[2], "rename");
    EXPECT_EQ(renameRun[3], "2");
    ASSERT_EQ(RunCli({"set-date", dated.Path()}).nStatus, 0);
    ASSERT_EQ(dated.ModTime("2011.03.05_14.07.09.jpg"), kMarch2011);
    const std::vector<std::string> setDateRun = LastRunOf(dated);
    ASSERT_EQ(setDateRun.size(), 5u);
    EXPECT_EQ(setDateRun[2], "set-date");

    // Without a number: the last run.
    CliResult result = RunCli({"undo"});
    EXPECT_EQ(result.nStatus, 0) << result.strErr;
    EXPECT_EQ(result.strOut, "2011.03.05_14.07.09.jpg\n"
                             "Rückgängig gemacht: 1 Dateien zurückgesetzt, 0 unverändert gelassen.\n");
    EXPECT_EQ(dated.ModTime("2011.03.05_14.07.09.jpg"), kMay2012);

    result = RunCli({"undo", renameRun[0]});
    EXPECT_EQ(result.nStatus, 0) << result.strErr;
    // One line per file (the run's order backwards), then the count.
    std::vector<std::string> lines = Lines(result.strOut);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Rückgängig gemacht: 2 Dateien zurückgesetzt, 0 unverändert gelassen.");
    lines.pop_back();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"2012.05.01_14.03.09.JPG\tIMG_0001.JPG",
                                               "2012.05.01_14.03.10.JPG\tIMG_0002.JPG"}));
    EXPECT_TRUE(renamed.Exists("IMG_0001.JPG"));
    EXPECT_TRUE(renamed.Exists("IMG_0002.JPG"));
    const std::vector<std::string> undoRun = LastRunOf(renamed);
    ASSERT_EQ(undoRun.size(), 5u);
    EXPECT_EQ(undoRun[2], "undo " + renameRun[0] + " (rename)");
}

TEST(CliUndo, DryRunChangesNothingAndAFileLeftAloneIsNamedWithItsReason)
{
    TempDir dir;
    dir.AddFile("a.txt", kMay2012, -1, "a");
    dir.AddFile("b.txt", kMay2012 + 60, -1, "b");
    ASSERT_EQ(RunCli({"rename", dir.Path()}).nStatus, 0);
    dir.AddFile("a.txt", kMay2012, -1, "new a");  // the old name is taken again

    const CliResult dry = RunCli({"undo", "--dry-run"});
    EXPECT_EQ(dry.nStatus, 1);
    EXPECT_TRUE(dir.Exists("2012.05.01_14.04.09.txt"));
    const CliResult result = RunCli({"undo"});
    EXPECT_EQ(result.nStatus, 1);
    // The same lines, but the dry run does not claim to have taken anything back.
    EXPECT_EQ(dry.strOut, "2012.05.01_14.04.09.txt\tb.txt\n"
                          "Probelauf, nichts geändert: 1 Dateien würden zurückgesetzt, 1 "
                          "unverändert gelassen.\n");
    EXPECT_EQ(result.strErr, dry.strErr);
    EXPECT_EQ(result.strOut, "2012.05.01_14.04.09.txt\tb.txt\n"
                             "Rückgängig gemacht: 1 Dateien zurückgesetzt, 1 unverändert gelassen.\n");
    EXPECT_EQ(result.strErr, "2012.05.01_14.03.09.txt: " + EncodeUtf8(kUndoOldNameTaken) + "\n");
    EXPECT_TRUE(dir.Exists("b.txt"));
    EXPECT_TRUE(dir.Exists("2012.05.01_14.03.09.txt"));
}

// A rename by link and unlink that a kill cut off between its two steps leaves the file under
// its old and its new name; the next start of the program removes the old one.
TEST(CliUndo, StartFinishesARenameCutOffBetweenLinkAndUnlink)
{
    TempDir dir;
    dir.AddFile("a.txt", kMay2012, -1, "a");
    ASSERT_EQ(RunCli({"rename", dir.Path()}).nStatus, 0);
    ASSERT_TRUE(dir.Exists("2012.05.01_14.03.09.txt"));
    // As the kill leaves it: the link made, the old name not yet removed, no end record.
    ASSERT_EQ(link((dir / "2012.05.01_14.03.09.txt").c_str(), (dir / "a.txt").c_str()), 0);
    // The run's journal file: the newest one where the program keeps them (the Windows
    // program under Wine in the prefix's application data).
    std::vector<std::string> folders{ConfigHome().Path() + "/Wandeltag/Journal"};
    if (const char* pPrefix = std::getenv("WINEPREFIX"); pPrefix && OtherBuild()) {
        const std::string users = std::string(pPrefix) + "/drive_c/users";
        if (DIR* pUsers = opendir(users.c_str())) {
            while (const dirent* pUser = readdir(pUsers))
                folders.push_back(users + "/" + pUser->d_name +
                                  "/AppData/Roaming/Wandeltag/Journal");
            closedir(pUsers);
        }
    }
    std::string journal;
    for (const std::string& folder : folders) {
        if (DIR* pDir = opendir(folder.c_str())) {
            while (const dirent* pEntry = readdir(pDir)) {
                const std::string name = pEntry->d_name;
                if (name.ends_with(".wtj") && name > journal.substr(journal.rfind('/') + 1))
                    journal = folder + "/" + name;
            }
            closedir(pDir);
        }
    }
    ASSERT_FALSE(journal.empty());
    struct stat st {};
    ASSERT_EQ(stat(journal.c_str(), &st), 0);
    ASSERT_EQ(truncate(journal.c_str(), st.st_size - 9), 0);  // length, CRC, 'E'

    EXPECT_EQ(RunCli({"undo", "--list"}).nStatus, 0);
    EXPECT_FALSE(dir.Exists("a.txt"));
    EXPECT_TRUE(dir.Exists("2012.05.01_14.03.09.txt"));
    // The mended run is undone as any other.
    const CliResult result = RunCli({"undo"});
    EXPECT_EQ(result.nStatus, 0) << result.strErr;
    EXPECT_TRUE(dir.Exists("a.txt"));
    EXPECT_FALSE(dir.Exists("2012.05.01_14.03.09.txt"));
}

// ---- usage errors -----------------------------------------------------------------------

struct UsageCase {
    std::vector<std::string> args;  // "DIR" stands for the test directory
    std::string strMessage;         // part of the message on stderr
};

void PrintTo(const UsageCase& c, std::ostream* os)
{
    for (const std::string& a : c.args) *os << '"' << a << "\" ";
}

class CliUsage : public testing::TestWithParam<UsageCase> {};

// A usage error exits with 2 before anything is touched.
TEST_P(CliUsage, ExitsWith2WithAMessageAndChangesNothing)
{
    TempDir dir;
    dir.AddFile("2011.03.05_14.07.09.jpg", kMay2012);
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) {
        if (a.rfind("DIR", 0) == 0)
            args.push_back(dir.Path() + a.substr(3));
        else
            args.push_back(a);
    }

    const CliResult result = RunCli(args);

    EXPECT_EQ(result.nStatus, 2);
    EXPECT_EQ(result.strOut, "");
    EXPECT_NE(result.strErr.find(GetParam().strMessage), std::string::npos) << result.strErr;
    EXPECT_EQ(dir.ModTime("2011.03.05_14.07.09.jpg"), kMay2012);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    testing::Values(
        UsageCase{{}, "Kein Befehl"}, UsageCase{{"frob"}, "Unbekannter Befehl „frob“"},
        UsageCase{{"set-date", "DIR", "--frob"}, "Unbekannte Option „--frob“"},
        UsageCase{{"set-date", "DIR", "-x"}, "Unbekannte Option „-x“"},
        UsageCase{{"set-date"}, "Kein Verzeichnis angegeben"},
        UsageCase{{"set-date", ""}, "Kein Verzeichnis angegeben"},
        UsageCase{{"set-date", "DIR", "DIR"}, "Überzähliges Argument"},
        UsageCase{{"set-date", "DIR", "--with-name"}, "gilt nicht für den Befehl set-date"},
        UsageCase{{"rename", "DIR", "--pattern", "6"}, "nicht „6“"},
        UsageCase{{"rename", "DIR", "--pattern", "-1"}, "nicht „-1“"},
        UsageCase{{"rename", "DIR", "--pattern", "01"}, "nicht „01“"},
        UsageCase{{"rename", "DIR", "--pattern"}, "braucht einen Wert"},
        UsageCase{{"rename", "DIR", "--dry-run=1"}, "nimmt keinen Wert"},
        UsageCase{{"set-date", "DIR", "--correction", "12abc"}, "nicht „12abc“"},
        UsageCase{{"set-date", "DIR", "--correction", "99999999999"}, "nicht „99999999999“"},
        UsageCase{{"set-date", "DIR", "--correction", "2147483648"}, "nicht „2147483648“"},
        UsageCase{{"set-date", "DIR", "--correction", "-2147483649"}, "nicht „-2147483649“"},
        UsageCase{{"set-date", "DIR", "--correction", " 5"}, "nicht „ 5“"},
        UsageCase{{"set-date", "DIR", "--correction", "-"}, "nicht „-“"},
        UsageCase{{"set-date", "DIR", "--correction="}, "nicht „“"},
        UsageCase{{"set-date", "DIR/fehlt"}, "gibt es nicht"},
        UsageCase{{"rename", "DIR/2011.03.05_14.07.09.jpg"}, "ist kein Verzeichnis"},
        UsageCase{{"correction", "05.03.2011 14:07:09"}, "zwei Zeitpunkte"},
        UsageCase{{"correction", "5.3.2011 14:07:09", "05.03.2011 14:07:09"}, "nicht die Form"},
        UsageCase{{"correction", "05.03.2011 14:07:09", "05.03.2011 14:07:09 "}, "nicht die Form"},
        UsageCase{{"correction", "05.03.2011T14:07:09", "05.03.2011 14:07:09"}, "nicht die Form"},
        UsageCase{{"correction", "31.02.2011 00:00:00", "05.03.2011 14:07:09"},
                  "kein gültiges Datum"},
        UsageCase{{"correction", "05.03.2011 24:00:00", "05.03.2011 14:07:09"},
                  "kein gültiges Datum"},
        UsageCase{{"correction", "01.01.0099 00:00:00", "05.03.2011 14:07:09"},
                  "kein gültiges Datum"},
        UsageCase{{"undo", "0"}, "nicht mit „0“"}, UsageCase{{"undo", "-1"}, "„-1“"},
        UsageCase{{"undo", "4294967296"}, "nicht mit „4294967296“"},
        UsageCase{{"undo", "99999999"}, "Den Lauf 99999999 verzeichnet das Journal nicht"},
        UsageCase{{"undo", "1", "2"}, "Überzähliges Argument"},
        UsageCase{{"undo", "--correction", "5"}, "gilt nicht für den Befehl undo"},
        UsageCase{{"rename", "DIR", "--list"}, "gilt nicht für den Befehl rename"}));

// ---- correction, version, help ----------------------------------------------------------

struct CorrectionCase {
    std::string strFrom, strTo, strOut;
};

void PrintTo(const CorrectionCase& c, std::ostream* os)
{
    *os << c.strFrom << " -> " << c.strTo;
}

class CliCorrection : public testing::TestWithParam<CorrectionCase> {};

TEST_P(CliCorrection, PrintsTheSecondsFromTheFirstToTheSecondMoment)
{
    const CliResult result = RunCli({"correction", GetParam().strFrom, GetParam().strTo});
    EXPECT_EQ(result.nStatus, 0);
    EXPECT_EQ(result.strOut, GetParam().strOut);
    EXPECT_EQ(result.strErr, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliCorrection,
    testing::Values(CorrectionCase{"05.03.2011 14:07:09", "05.03.2011 15:07:09", "3600\n"},
                    CorrectionCase{"05.03.2011 15:07:09", "05.03.2011 14:07:09", "-3600\n"},
                    CorrectionCase{"31.12.2011 23:59:59", "01.01.2012 00:00:01", "2\n"},
                    CorrectionCase{"01.01.0100 00:00:00", "31.12.9999 23:59:59", "2147483647\n"}));

TEST(CliInfo, VersionPrintsTheVersion)
{
    const CliResult result = RunCli({"--version"});
    EXPECT_EQ(result.nStatus, 0);
    EXPECT_EQ(result.strOut, "Wandeltag 1.1.0.0\n");
}

TEST(CliInfo, HelpShowsEveryCommandAndOptionWithAnExample)
{
    const CliResult result = RunCli({"--help"});
    EXPECT_EQ(result.nStatus, 0);
    const std::vector<std::string> lines = Lines(result.strOut);
    for (const char* item : {"rename", "set-date", "correction", "--pattern", "--with-name",
                             "--postfix", "--correction", "--dry-run", "--help", "--version",
                             "undo", "--list"}) {
        bool bExample = false;
        for (const std::string& line : lines)
            bExample = bExample || (line.find("  wandeltag-cli ") != std::string::npos &&
                                    line.find(std::string(" ") + item) != std::string::npos &&
                                    line.find('[') == std::string::npos);
        EXPECT_TRUE(bExample) << item;
    }
}

}  // namespace
