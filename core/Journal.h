// The run journal: what every run that changes files is about to do, kept beside the settings
// file so that the run can be undone, also after a crash or a kill of the program.
//
// One file per run in the journal folder, named "Lauf-<number>.wtj" with eight decimal digits;
// the last kJournalRunsKept runs are kept. The file is "WTJ" and a version byte, then records:
// the length of the record's content (4 bytes), the CRC-32 of the content (4 bytes), the
// content. All numbers little-endian; a text is its count of UTF-16 units (4 bytes) and the
// units (2 bytes each), so every name comes back exactly as it was. Contents, by their first
// byte:
//   'H' the run: job (1 byte: 1 rename, 2 set-date), time of the run (8 bytes, seconds since
//       1970 UTC), the directory (text, absolute), the number of the run it undoes (4 bytes,
//       0 for none). Always the first record.
//   'R' a rename about to be done: old name, new name (texts, without directory).
//   'T' a modification time about to be written: name (text), old time, new time (8 bytes
//       each, seconds since 1970 UTC; the old time INT64_MIN when it could not be read).
//   'F' the operation of the record just before did not happen (it failed).
//   'E' the run has ended: where the record itself starts in the file (8 bytes), so that
//       the file's last bytes alone tell an ended run (older journals have no place here).
// A reader stops at the first record that is cut short or whose CRC does not match: after a
// kill the end of the file may be torn (or zeros) and is ignored, never misread.
//
// Each 'R' or 'T' record is appended before its operation starts; an append is the file's at
// once even if the process is killed right after (OsLayer::AppendToFile), and the file is
// flushed to the disk with its first record, before the run's first operation, and when the
// run ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/OsLayer.h"

inline constexpr size_t kJournalRunsKept = 20;

enum class JournalJob : uint8_t { rename = 1, setDate = 2 };

// The journal folder: "Journal" in the folder of the settings file in use (GetProfileName);
// without one (the command line), in the folder the settings of the desktop program
// "Wandeltag" have by the same rules, so the dialogs and the command line share their runs.
// Created when missing. Empty when none of the variables gives a place.
std::u16string JournalFolder(OsLayer& os);

// The text that names a journal that cannot be written, for the file that is left as it is.
std::u16string JournalWriteFailedText(const OsError& error);

// Writes the journal of one run. A run that changes nothing leaves no journal: the file is
// created with the first record, or ahead of it (StartAhead) and then removed again when no
// record came. The journal of a run is ended when the object is (Finish).
class RunJournal {
public:
    // strDir: the directory of the run, absolute. nUndoneRun: the run this one undoes, or 0.
    RunJournal(OsLayer& os, std::u16string strFolder, JournalJob job, std::u16string strDir,
               uint32_t nUndoneRun = 0);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Creates the file and flushes its first record to the disk on a second thread, while the
    // caller lists the folder, where the layer allows it (OsLayer::StartsJournalOnAnyThread);
    // the first record then waits for that instead of doing it. Until the first record or
    // Finish the object is the thread's: call nothing else in between. A journal that ends
    // with its first record, so started, changed nothing: readers pass over it.
    void StartAhead();

    // Appended before the operation. False when the journal could not be written (Error()
    // says why): the caller must then leave the file as it is.
    bool BeforeRename(std::u16string_view oldName, std::u16string_view newName);
    bool BeforeSetTime(std::u16string_view name, int64_t nOldSeconds, int64_t nNewSeconds);
    // The operation of the last record failed: nothing was done to the file.
    void Failed();
    // Appends the end record, flushes the file to the disk and closes it. Called once; later
    // records are refused.
    void Finish();

    const OsError& Error() const { return m_error; }
    uint32_t RunNumber() const { return m_bBegun ? m_nRun : 0; }  // 0 until the first record
    // The journal file; empty until the first record.
    std::u16string_view Path() const { return m_bBegun ? m_strPath : std::u16string_view(); }

private:
    // Before the first record: the file created (by StartAhead's thread or now) and the
    // oldest runs beyond the kept ones removed.
    bool Begin();
    // Creates the file under the next free number and writes and flushes its first record.
    bool Open();
    // Removes the runs left in m_numbers, the oldest beyond the kept ones.
    void RemoveOldRuns();
    bool Append();
    // Appends the record whose nContent bytes stand in m_framed behind 8 free bytes, which
    // get its length and CRC.
    bool AppendFramed(size_t nContent);

    OsLayer& m_os;
    std::u16string m_strFolder;
    JournalJob m_job;
    std::u16string m_strDir;
    uint32_t m_nUndoneRun;
    uint32_t m_nRun = 0;
    AppendFile m_file;
    std::u16string m_strPath;
    std::string m_record;  // the content being built, reused
    std::string m_framed;  // the record with its length and CRC, reused
    OsError m_error;
    std::vector<uint32_t> m_numbers;  // the runs the folder held when the file was created
    std::thread m_ahead;              // StartAhead's, until the first record or Finish
    std::thread m_removing;           // RemoveOldRuns beside the run, until Finish
    bool m_bBegun = false;            // records may be written
    bool m_bFinished = false;
};

// The journal for a run of the job on dir (the text as entered; the journal holds it made
// absolute) in JournalFolder, started ahead (RunJournal::StartAhead); nullptr when there is no
// journal folder or the directory cannot be made absolute.
std::unique_ptr<RunJournal> StartRunJournal(OsLayer& os, JournalJob job, std::u16string_view dir);

// One file of a run as the journal holds it.
struct JournalEntry {
    std::u16string strName;     // rename: the old name; set-date: the file's name
    std::u16string strNewName;  // rename: the new name
    int64_t nOldSeconds = 0;    // set-date
    int64_t nNewSeconds = 0;
    bool bFailed = false;  // the operation did not happen
};

struct JournalRun {
    std::u16string strFile;  // the journal file's path
    uint32_t nNumber = 0;
    JournalJob job = JournalJob::rename;
    int64_t nTime = 0;
    std::u16string strDir;
    uint32_t nUndoneRun = 0;
    bool bEnded = false;                // the end record is there: the run was not cut off
    std::vector<JournalEntry> entries;  // in the order of the run

    // Files whose operation was started (failed ones not counted).
    size_t ChangedCount() const;
};

// The time of a run in the display form of the previews, local time with the offset in force
// now as the scan shows file times.
std::u16string RunTimeText(OsLayer& os, int64_t nUtcSeconds);

// Reads one journal file. Fails (invalidArgument) when it is not a journal or its first
// record is unreadable; a torn or damaged later record ends the entries before it.
OsError ReadJournal(OsLayer& os, std::u16string_view path, JournalRun& run);
// The runs of the journal folder that can be read, oldest first.
std::vector<JournalRun> ListJournalRuns(OsLayer& os, std::u16string_view folder);
// One run of the journal folder: the one numbered nNumber, or with 0 the last one that can be
// read; reads no other run's file. Empty when there is no such run.
std::optional<JournalRun> FindJournalRun(OsLayer& os, std::u16string_view folder,
                                         uint32_t nNumber = 0);

// The runs of the journal folder that the start of a front end has not looked at yet (see
// MarkJournalRunExamined), oldest first; a run whose file was written after it was marked (it
// was still going on in another instance) is among them again. A run whose file ends with its
// end record is never among them: it was not cut off.
std::vector<JournalRun> JournalRunsToExamine(OsLayer& os, std::u16string_view folder);
// Marks the run as looked at, in a small file beside its journal file (which is never
// rewritten: a run still going on in another instance keeps appending to it).
OsError MarkJournalRunExamined(OsLayer& os, const JournalRun& run);

// The CRC-32 (IEEE 802.3, as zlib computes it) of the bytes.
uint32_t Crc32(std::string_view bytes);
