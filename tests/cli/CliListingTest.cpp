// The command line on a directory whose listing fails part way: run in this process on a layer
// that makes the listing fail, with its output caught in files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "cli/Console.h"
#include "codec/Utf16.h"
#include "platform/OsLayer.h"
#include "support/BrokenListing.h"
#include "support/TempDir.h"

namespace {

struct Captured {
    int nStatus = -1;
    std::string strOut, strErr;
};

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Points the settings folder, and with it the run journal, into a folder of the test's own
// while it lives, and puts the environment back afterwards.
class ScopedSettingsHome {
public:
    explicit ScopedSettingsHome(const std::string& path)
    {
        for (const char* pName : kNames) {
            const char* pValue = std::getenv(pName);
            m_saved.emplace_back(pName, pValue ? std::optional<std::string>(pValue) : std::nullopt);
            unsetenv(pName);
        }
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    ~ScopedSettingsHome()
    {
        for (const auto& [pName, value] : m_saved) {
            if (value)
                setenv(pName, value->c_str(), 1);
            else
                unsetenv(pName);
        }
    }

private:
    static constexpr const char* kNames[] = {"XDG_CONFIG_HOME", "APPDATA", "U3_APP_DATA_PATH"};
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

// Runs the program with stdout and stderr sent to files.
Captured RunInProcess(OsLayer& os, const std::vector<std::string>& args, const TempDir& scratch)
{
    const ScopedSettingsHome settings(scratch.Path());
    fflush(stdout);
    fflush(stderr);
    const int savedOut = dup(1), savedErr = dup(2);
    FILE* pOut = fopen((scratch / "out").c_str(), "wb");
    FILE* pErr = fopen((scratch / "err").c_str(), "wb");
    dup2(fileno(pOut), 1);
    dup2(fileno(pErr), 2);
    Captured result;
    result.nStatus = CliMain(os, args);
    fflush(stdout);
    fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    fclose(pOut);
    fclose(pErr);
    result.strOut = ReadFileText(scratch / "out");
    result.strErr = ReadFileText(scratch / "err");
    return result;
}

TEST(CliListing, ListingThatFailsPartWayIsReportedAndExits1)
{
    TempDir dir, scratch;
    for (const char* name : {"2012.09.26_08.48.31_a.jpg", "2012.09.26_08.48.32_b.jpg",
                             "2012.09.26_08.48.33_c.jpg", "2012.09.26_08.48.34_d.jpg"})
        dir.AddFile(name, 1000000000);
    BrokenListingOs os(2);
    const std::string expectedMessage = "wandeltag-cli: Das Verzeichnis „" + dir.Path() +
                                        "“ konnte nicht vollständig gelesen werden:\n" +
                                        EncodeUtf8(os.ErrorOf(OsErrorKind::other, {}).strText);

    const Captured preview = RunInProcess(os, {"set-date", dir.Path(), "--dry-run"}, scratch);
    EXPECT_EQ(preview.nStatus, 1);
    EXPECT_NE(preview.strErr.find("2 Datei(en) im Verzeichnis gefunden"), std::string::npos)
        << preview.strErr;
    EXPECT_NE(preview.strErr.find(expectedMessage), std::string::npos) << preview.strErr;

    const Captured run = RunInProcess(os, {"set-date", dir.Path()}, scratch);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.strErr.find(expectedMessage), std::string::npos) << run.strErr;
    // The result counts what was done: the two files that were listed.
    EXPECT_NE(run.strOut.find("Es wurden bei 2 Dateien"), std::string::npos) << run.strOut;

    const Captured rename = RunInProcess(os, {"rename", dir.Path()}, scratch);
    EXPECT_EQ(rename.nStatus, 1);
    EXPECT_NE(rename.strErr.find(expectedMessage), std::string::npos) << rename.strErr;
    EXPECT_NE(rename.strOut.find("2"), std::string::npos) << rename.strOut;
}

}  // namespace
