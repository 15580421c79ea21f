// The run journal: writing one run's records, reading them back, keeping the last runs.
#include "core/Journal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <system_error>

#include "codec/Utf16.h"
#include "core/DateValue.h"
#include "core/Profile.h"
#include "core/TextFormat.h"

namespace {

constexpr std::string_view kMagic{"WTJ\x01", 4};
constexpr std::u16string_view kFilePrefix = u"Lauf-";
constexpr std::u16string_view kFileSuffix = u".wtj";
// Beside a run's file once the start of a front end has looked at the run (RecoverCutOffRuns).
constexpr std::u16string_view kExaminedSuffix = u".wtr";
constexpr size_t kNumberDigits = 8;
// A journal file larger than this is not read (a run of a million files takes about 60 MB).
constexpr size_t kMaxJournalBytes = size_t{1} << 30;

// Eight tables, so the CRC takes eight bytes per step (slicing by 8): a record costs about
// as much to check as to copy.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeCrcTables()
{
    std::array<std::array<uint32_t, 256>, 8> tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
        for (size_t t = 1; t < 8; ++t)
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
    }
    return tables;
}
constexpr std::array<std::array<uint32_t, 256>, 8> kCrcTables = MakeCrcTables();

// The little-endian fields, written at p; each returns the place after its field.
char* PutU32At(char* p, uint32_t n)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return p + 4;
}
char* PutU64At(char* p, uint64_t n)
{
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return p + 8;
}
char* PutUnitsAt(char* p, std::u16string_view text)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, text.data(), 2 * text.size());
        return p + 2 * text.size();
    } else {
        for (char16_t c : text) {
            *p++ = static_cast<char>(c & 0xFF);
            *p++ = static_cast<char>(c >> 8);
        }
        return p;
    }
}

// The same fields appended: numbers as one append each (byte by byte they took a fifth of
// what the journal cost per file in a set-date run).
void PutU32(std::string& out, uint32_t n)
{
    char bytes[4];
    out.append(bytes, PutU32At(bytes, n));
}
void PutI64(std::string& out, int64_t n)
{
    char bytes[8];
    out.append(bytes, PutU64At(bytes, static_cast<uint64_t>(n)));
}
void PutText(std::string& out, std::u16string_view text)
{
    PutU32(out, static_cast<uint32_t>(text.size()));
    const size_t nStart = out.size();
    out.resize(nStart + 2 * text.size());
    PutUnitsAt(out.data() + nStart, text);
}

// Reads the fields of one record's content; any read past its end makes it invalid.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    bool Ok() const { return m_bOk; }
    bool AtEnd() const { return m_nPos == m_bytes.size(); }

    uint64_t Unsigned(size_t nBytes)
    {
        if (!m_bOk || m_bytes.size() - m_nPos < nBytes) {
            m_bOk = false;
            return 0;
        }
        uint64_t n = 0;
        for (size_t i = 0; i < nBytes; ++i)
            n |= static_cast<uint64_t>(static_cast<unsigned char>(m_bytes[m_nPos + i])) << (8 * i);
        m_nPos += nBytes;
        return n;
    }
    int64_t I64() { return static_cast<int64_t>(Unsigned(8)); }
    uint32_t U32() { return static_cast<uint32_t>(Unsigned(4)); }
    uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
    std::u16string Text()
    {
        const uint64_t nUnits = U32();
        if (!m_bOk || (m_bytes.size() - m_nPos) / 2 < nUnits) {
            m_bOk = false;
            return {};
        }
        std::u16string text(static_cast<size_t>(nUnits), u'\0');
        for (char16_t& c : text) c = static_cast<char16_t>(Unsigned(2));
        return text;
    }

private:
    std::string_view m_bytes;
    size_t m_nPos = 0;
    bool m_bOk = true;
};

// The run number of a journal file's name; 0 when the name is not one.
uint32_t NumberOfFileName(std::u16string_view name)
{
    if (name.size() != kFilePrefix.size() + kNumberDigits + kFileSuffix.size() ||
        !name.starts_with(kFilePrefix) || !name.ends_with(kFileSuffix))
        return 0;
    uint32_t n = 0;
    for (char16_t c : name.substr(kFilePrefix.size(), kNumberDigits)) {
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + static_cast<uint32_t>(c - u'0');
    }
    return n;
}

// Whether the journal file ends with the end record of its run: the record is the file's
// last bytes, its CRC matches, and the place it gives is where it stands. Journals written
// before the end record carried its place, and cut-off runs, answer false.
bool EndedByLastRecord(OsLayer& os, std::u16string_view path)
{
    constexpr size_t kContent = 1 + 8;
    constexpr size_t kFramed = 8 + kContent;
    std::string tail;
    uint64_t nSize = 0;
    if (os.ReadFileTail(path, kFramed, tail, nSize).Failed() || tail.size() != kFramed)
        return false;
    Reader frame(tail);
    const uint32_t nLength = frame.U32();
    const uint32_t nCrc = frame.U32();
    const std::string_view content = std::string_view(tail).substr(8);
    Reader in(content);
    return nLength == kContent && nCrc == Crc32(content) && in.U8() == 'E' &&
           static_cast<uint64_t>(in.I64()) == nSize - kFramed;
}

std::u16string FileNameOf(uint32_t nNumber)
{
    std::u16string digits = DecimalText(nNumber);
    return std::u16string(kFilePrefix) + std::u16string(kNumberDigits - digits.size(), u'0') +
           digits + std::u16string(kFileSuffix);
}

// The run numbers of the journal files in the folder, ascending.
std::vector<uint32_t> RunNumbers(OsLayer& os, std::u16string_view folder)
{
    std::vector<uint32_t> numbers;
    ScopedDirectory directory(os, folder);
    if (directory.OpenError().Failed())
        return numbers;
    os.ListDirectory(directory.Handle(), [&](DirEntry& entry) {
        if (const uint32_t n = NumberOfFileName(entry.strName); n != 0 && !entry.bDirectory)
            numbers.push_back(n);
    });
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::u16string Join(OsLayer& os, std::u16string_view folder, std::u16string_view name)
{
    std::u16string path(folder);
    path += os.Traits().paths.cSeparator;
    path += name;
    return path;
}

// The mark that a run was looked at, beside its journal file.
std::u16string ExaminedMarkPath(std::u16string_view journalFile)
{
    std::u16string path(journalFile);
    if (path.ends_with(kFileSuffix))
        path.resize(path.size() - kFileSuffix.size());
    return path + std::u16string(kExaminedSuffix);
}

}  // namespace

uint32_t Crc32(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    uint32_t c = 0xFFFFFFFFu;
    for (; n >= 8; n -= 8, p += 8) {
        const uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                 uint32_t(p[3]) << 24);
        c = kCrcTables[7][lo & 0xFF] ^ kCrcTables[6][(lo >> 8) & 0xFF] ^
            kCrcTables[5][(lo >> 16) & 0xFF] ^ kCrcTables[4][lo >> 24] ^ kCrcTables[3][p[4]] ^
            kCrcTables[2][p[5]] ^ kCrcTables[1][p[6]] ^ kCrcTables[0][p[7]];
    }
    for (; n > 0; --n, ++p) c = kCrcTables[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::u16string JournalFolder(OsLayer& os)
{
    // The folder of the settings file in use; where none is set up (the command line), the
    // folder the desktop program's settings would have.
    std::u16string settings;
    const std::u16string& profile = GetProfileName();
    const PathSyntax syntax = os.Traits().paths;
    for (size_t i = profile.size(); i > 0; --i) {
        if (syntax.IsSeparator(profile[i - 1])) {
            settings = profile.substr(0, i - 1);
            break;
        }
    }
    if (settings.empty())
        settings = SettingsDirectory(os, u"Wandeltag");
    if (settings.empty())
        return {};
    std::u16string folder = Join(os, settings, u"Journal");
    os.CreateDirectories(folder);
    return folder;
}

std::unique_ptr<RunJournal> StartRunJournal(OsLayer& os, JournalJob job, std::u16string_view dir)
{
    std::u16string folder = JournalFolder(os);
    std::u16string absolute;
    if (folder.empty() || os.GetAbsolutePath(dir, absolute).Failed())
        return nullptr;
    auto journal = std::make_unique<RunJournal>(os, std::move(folder), job, std::move(absolute));
    journal->StartAhead();
    return journal;
}

std::u16string JournalWriteFailedText(const OsError& error)
{
    return ReplacePlaceholder1(
               u"Das Journal %1 kann nicht geschrieben werden, daher bleibt die "
               u"Datei, wie sie ist: ",
               DisplayText(error.strPath)) +
           error.strText;
}

RunJournal::RunJournal(OsLayer& os, std::u16string strFolder, JournalJob job, std::u16string strDir,
                       uint32_t nUndoneRun)
    : m_os(os),
      m_strFolder(std::move(strFolder)),
      m_job(job),
      m_strDir(std::move(strDir)),
      m_nUndoneRun(nUndoneRun)
{
}

RunJournal::~RunJournal()
{
    Finish();
}

void RunJournal::StartAhead()
{
    if (m_bBegun || m_bFinished || m_ahead.joinable() || m_file.IsOpen() || m_error.Failed() ||
        !m_os.StartsJournalOnAnyThread())
        return;
    // Creating the file and its first flush took 5 to 8 ms before a set-date run over 10,000
    // files could write its first time, about a sixth of the floor's whole loop; the listing
    // takes longer than that.
    try {
        m_ahead = std::thread([this] { Open(); });
    } catch (const std::system_error&) {
        // No thread to be had: the first record creates the file.
    }
}

bool RunJournal::Begin()
{
    if (m_ahead.joinable())
        m_ahead.join();
    if (m_bFinished || m_error.Failed() || (!m_file.IsOpen() && !Open()))
        return false;
    // The oldest runs beyond the ones kept go; this one is among the kept. Only now, when the
    // run has its first record: a run that changes nothing leaves the kept ones as they were.
    // Removing a journal of 100,000 files took 4.6 ms right before a set-date run over 10,000
    // files could write its first time, so it is done beside the run where the layer allows.
    m_numbers.push_back(m_nRun);
    if (m_numbers.size() > kJournalRunsKept) {
        m_numbers.resize(m_numbers.size() - kJournalRunsKept);
        bool bAside = false;
        if (m_os.StartsJournalOnAnyThread()) {
            try {
                m_removing = std::thread([this] { RemoveOldRuns(); });
                bAside = true;
            } catch (const std::system_error&) {
            }
        }
        if (!bAside)
            RemoveOldRuns();
    } else {
        m_numbers = {};
    }
    m_bBegun = true;
    return true;
}

void RunJournal::RemoveOldRuns()
{
    for (const uint32_t nNumber : m_numbers) {
        const std::u16string path = Join(m_os, m_strFolder, FileNameOf(nNumber));
        m_os.RemoveFile(path);
        m_os.RemoveFile(ExaminedMarkPath(path));
    }
    m_numbers = {};
}

bool RunJournal::Open()
{
    if (m_strFolder.empty()) {
        m_error = m_os.ErrorOf(OsErrorKind::gone, u"Journal");
        return false;
    }
    // The next number after the highest one; another instance starting a run at the same
    // moment takes the name first and this one tries the next.
    m_numbers = RunNumbers(m_os, m_strFolder);
    uint32_t nNext = m_numbers.empty() ? 1 : m_numbers.back() + 1;
    for (int nAttempt = 0;; ++nAttempt, ++nNext) {
        m_error = m_os.CreateAppendFile(Join(m_os, m_strFolder, FileNameOf(nNext)), m_file);
        if (!m_error.Failed())
            break;
        if (m_error.kind != OsErrorKind::exists || nAttempt >= 100)
            return false;
    }
    m_nRun = nNext;
    m_strPath = m_file.strPath;
    m_record.clear();
    m_record.push_back('H');
    m_record.push_back(static_cast<char>(m_job));
    PutI64(m_record, m_os.GetCurrentTime());
    PutText(m_record, m_strDir);
    PutU32(m_record, m_nUndoneRun);
    std::string start(kMagic);
    m_framed.clear();
    PutU32(m_framed, static_cast<uint32_t>(m_record.size()));
    PutU32(m_framed, Crc32(m_record));
    start += m_framed;
    start += m_record;
    m_error = m_os.AppendToFile(m_file, start);
    if (!m_error.Failed())
        m_error = m_os.FlushFile(m_file);
    if (m_error.Failed()) {
        m_os.CloseAppendFile(m_file);
        m_os.RemoveFile(m_strPath);
        return false;
    }
    return true;
}

bool RunJournal::Append()
{
    m_framed.resize(8 + m_record.size());
    std::memcpy(m_framed.data() + 8, m_record.data(), m_record.size());
    return AppendFramed(m_record.size());
}

bool RunJournal::AppendFramed(size_t nContent)
{
    if (m_bFinished || m_error.Failed())
        return false;
    char* const p = m_framed.data();
    const uint32_t nLength = static_cast<uint32_t>(nContent);
    const uint32_t nCrc = Crc32(std::string_view(p + 8, nContent));
    PutU32At(PutU32At(p, nLength), nCrc);
    m_error = m_os.AppendToFile(m_file, std::string_view(p, 8 + nContent));
    return !m_error.Failed();
}

bool RunJournal::BeforeRename(std::u16string_view oldName, std::u16string_view newName)
{
    if (!m_bBegun && !Begin())
        return false;
    const size_t nContent = 1 + 4 + 2 * oldName.size() + 4 + 2 * newName.size();
    m_framed.resize(8 + nContent);
    char* p = m_framed.data() + 8;
    *p++ = 'R';
    p = PutUnitsAt(PutU32At(p, static_cast<uint32_t>(oldName.size())), oldName);
    PutUnitsAt(PutU32At(p, static_cast<uint32_t>(newName.size())), newName);
    return AppendFramed(nContent);
}

bool RunJournal::BeforeSetTime(std::u16string_view name, int64_t nOldSeconds, int64_t nNewSeconds)
{
    if (!m_bBegun && !Begin())
        return false;
    // One record per file, so it is written in place behind room for its length and CRC:
    // built field by field and then copied into its frame, it had cost about a fifth of a
    // set-date run's own instructions.
    const size_t nContent = 1 + 4 + 2 * name.size() + 8 + 8;
    m_framed.resize(8 + nContent);
    char* p = m_framed.data() + 8;
    *p++ = 'T';
    p = PutUnitsAt(PutU32At(p, static_cast<uint32_t>(name.size())), name);
    p = PutU64At(p, static_cast<uint64_t>(nOldSeconds));
    PutU64At(p, static_cast<uint64_t>(nNewSeconds));
    return AppendFramed(nContent);
}

void RunJournal::Failed()
{
    if (!m_bBegun || !m_file.IsOpen())
        return;
    m_record.assign(1, 'F');
    Append();
}

void RunJournal::Finish()
{
    if (m_bFinished)
        return;
    if (m_ahead.joinable())
        m_ahead.join();
    if (m_file.IsOpen() && !m_bBegun) {
        // Started ahead, but the run wrote no record: it changed nothing and leaves no journal.
        m_os.CloseAppendFile(m_file);
        m_os.RemoveFile(m_strPath);
        m_strPath.clear();
        m_nRun = 0;
    }
    if (m_file.IsOpen()) {
        // The end record carries its own place in the file, so that the start of a front end
        // can tell an ended run from its last bytes alone (EndedByLastRecord).
        m_record.assign(1, 'E');
        PutI64(m_record, static_cast<int64_t>(m_file.nSize));
        Append();
        m_os.FlushFile(m_file);
        m_os.CloseAppendFile(m_file);
    }
    if (m_removing.joinable())
        m_removing.join();
    m_bFinished = true;
}

std::u16string RunTimeText(OsLayer& os, int64_t nUtcSeconds)
{
    FILETIME ft;
    CDateValue value;
    std::u16string text;
    if (FileTimeFromUnix(nUtcSeconds, 0, ft) && value.FromFileTime(ft, os.GetUtcOffsetNow()))
        value.FormatTo(kDisplayDateFormat, text);
    return text;
}

size_t JournalRun::ChangedCount() const
{
    return static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                             [](const JournalEntry& e) { return !e.bFailed; }));
}

OsError ReadJournal(OsLayer& os, std::u16string_view path, JournalRun& run)
{
    std::string data;
    if (OsError error = os.ReadFile(path, data, kMaxJournalBytes); error.Failed())
        return error;
    run = JournalRun{};
    run.strFile = path;
    const size_t nSlash = path.find_last_of(os.Traits().paths.cSeparator);
    run.nNumber =
        NumberOfFileName(nSlash == std::u16string_view::npos ? path : path.substr(nSlash + 1));
    if (!std::string_view(data).starts_with(kMagic))
        return os.ErrorOf(OsErrorKind::invalidArgument, path);
    size_t nPos = kMagic.size();
    bool bHeader = false;
    while (data.size() - nPos >= 8) {
        Reader frame(std::string_view(data).substr(nPos, 8));
        const uint32_t nLength = frame.U32();
        const uint32_t nCrc = frame.U32();
        if (nLength == 0 || nLength > data.size() - nPos - 8)
            break;
        const std::string_view content = std::string_view(data).substr(nPos + 8, nLength);
        if (Crc32(content) != nCrc)
            break;
        nPos += 8 + nLength;
        Reader in(content);
        const char cType = static_cast<char>(in.U8());
        if (!bHeader) {
            if (cType != 'H')
                break;
            const uint8_t nJob = in.U8();
            run.nTime = in.I64();
            run.strDir = in.Text();
            run.nUndoneRun = in.U32();
            if (!in.Ok() || (nJob != 1 && nJob != 2))
                break;
            run.job = static_cast<JournalJob>(nJob);
            bHeader = true;
            continue;
        }
        JournalEntry entry;
        switch (cType) {
            case 'R':
                entry.strName = in.Text();
                entry.strNewName = in.Text();
                break;
            case 'T':
                entry.strName = in.Text();
                entry.nOldSeconds = in.I64();
                entry.nNewSeconds = in.I64();
                break;
            case 'F':
                if (!run.entries.empty())
                    run.entries.back().bFailed = true;
                continue;
            case 'E':
                run.bEnded = true;
                continue;
            default:
                continue;  // a kind of record this version does not know
        }
        if (!in.Ok())
            break;
        run.entries.push_back(std::move(entry));
    }
    if (!bHeader)
        return os.ErrorOf(OsErrorKind::invalidArgument, path);
    return {};
}

namespace {

// A run cut off before its first record: its journal was started ahead of the listing
// (RunJournal::StartAhead), or the run ended there, killed or still going on.
bool ChangedNothing(const JournalRun& run)
{
    return !run.bEnded && run.entries.empty();
}

}  // namespace

std::vector<JournalRun> ListJournalRuns(OsLayer& os, std::u16string_view folder)
{
    std::vector<JournalRun> runs;
    for (uint32_t n : RunNumbers(os, folder)) {
        JournalRun run;
        if (!ReadJournal(os, Join(os, folder, FileNameOf(n)), run).Failed() && !ChangedNothing(run))
            runs.push_back(std::move(run));
    }
    return runs;
}

std::optional<JournalRun> FindJournalRun(OsLayer& os, std::u16string_view folder, uint32_t nNumber)
{
    // Newest first: with twenty runs of 100,000 files, reading them all took a second.
    const std::vector<uint32_t> numbers = RunNumbers(os, folder);
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
        if (nNumber != 0 && *it != nNumber)
            continue;
        JournalRun run;
        if (!ReadJournal(os, Join(os, folder, FileNameOf(*it)), run).Failed() &&
            !ChangedNothing(run))
            return run;
        if (nNumber != 0)
            break;
    }
    return std::nullopt;
}

std::vector<JournalRun> JournalRunsToExamine(OsLayer& os, std::u16string_view folder)
{
    std::vector<JournalRun> runs;
    for (uint32_t n : RunNumbers(os, folder)) {
        const std::u16string path = Join(os, folder, FileNameOf(n));
        // An ended run has nothing to mend. Reading a run of 100,000 files to learn that took
        // a tenth of the time of a 10,000-file set-date run started right after it.
        if (EndedByLastRecord(os, path))
            continue;
        // A run looked at before is read again only when its file was written after that: a
        // run that was still going on in another instance then.
        FileTimes journalTimes;
        FileTimes markTimes;
        if (!os.GetFileTimes(ExaminedMarkPath(path), markTimes).Failed() &&
            !os.GetFileTimes(path, journalTimes).Failed() &&
            journalTimes.nModSeconds <= markTimes.nModSeconds)
            continue;
        JournalRun run;
        if (!ReadJournal(os, path, run).Failed())
            runs.push_back(std::move(run));
    }
    return runs;
}

OsError MarkJournalRunExamined(OsLayer& os, const JournalRun& run)
{
    std::string text = run.bEnded ? "ended" : "cut off";
    text += " after " + std::to_string(run.entries.size()) + " records\n";
    return os.WriteFileAtomic(ExaminedMarkPath(run.strFile), text);
}
