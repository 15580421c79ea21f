// The rename job and its preview: one pass over the records with one switch.
#include "core/RenameJob.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory_resource>
#include <optional>
#include <set>
#include <vector>

#include "core/BatchAhead.h"
#include "core/Decimal.h"
#include "core/Journal.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "platform/OsLayer.h"
#include "platform/PathSyntax.h"

namespace {

// A counter as CounterName writes it: decimal, at least 1, no leading zero.
std::optional<uint64_t> ParseCounter(std::u16string_view digits)
{
    if (digits.empty() || digits.size() > 19 || digits[0] == u'0')
        return std::nullopt;
    const DecimalPrefix number = ReadDecimal(digits, UINT64_MAX, false);
    if (number.nEnd != digits.size())
        return std::nullopt;
    return number.nMagnitude;
}

// n when name is the counter variant n of target (the counter before ext, see CounterName).
std::optional<uint64_t> OwnCounter(std::u16string_view target, std::u16string_view ext,
                                   std::u16string_view name)
{
    const size_t nStem = target.size() - ext.size();
    if (name.size() < target.size() + 2 || !name.ends_with(ext) ||
        name.substr(0, nStem) != target.substr(0, nStem) || name[nStem] != u'.')
        return std::nullopt;
    return ParseCounter(name.substr(nStem + 1, name.size() - ext.size() - nStem - 1));
}

// The name with every ASCII letter in the other case; the name itself when it has none.
std::u16string SwappedCase(std::u16string_view name)
{
    std::u16string swapped(name);
    for (char16_t& c : swapped) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        else if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return swapped;
}

// A name's hash, eight bytes at a time (a multiply and a rotation per word); the table mixes
// the result further. std::hash of the text, byte by byte, took 7 % of the instructions of
// "wandeltag-cli rename --dry-run" over 10,000 files (callgrind). On a folder that folds case
// each unit is taken in its upper-case form first (UpperCaseUnit, the form the listing's
// order compares), so that two spellings of one name meet in the table.
struct NameHash {
    bool bFold = false;

    size_t operator()(std::u16string_view name) const
    {
        const char16_t* p = name.data();
        size_t n = name.size();
        uint64_t h = n;
        auto mix = [&h](uint64_t word) { h = (std::rotl(h, 5) ^ word) * 0x517CC1B727220A95u; };
        if (bFold) {
            for (; n > 0; --n, ++p) mix(UpperCaseUnit(*p));
            return static_cast<size_t>(h);
        }
        for (; n >= 4; n -= 4, p += 4) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            mix(word);
        }
        uint64_t tail = 0;
        for (; n > 0; --n, ++p) tail = (tail << 16) | *p;
        mix(tail);
        return static_cast<size_t>(h);
    }
};

// Two names compared as bytes (the comparison of the text's traits goes unit by unit), or on
// a folder that folds case unit by unit in their upper-case forms.
struct NameEqual {
    bool bFold = false;

    bool operator()(std::u16string_view a, std::u16string_view b) const
    {
        if (a.size() != b.size())
            return false;
        if (!bFold)
            return std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i] && UpperCaseUnit(a[i]) != UpperCaseUnit(b[i]))
                return false;
        return true;
    }
};

// The names of the directory as this pass leaves them, and per target the counters known to
// be taken, so that each target's counter search resumes where the last one stopped instead
// of testing 1, 2, 3 ... again.
//
// Invariant for each target T with a chain: every counter k in [1, nNext) that is not in
// holes names a taken variant. A variant whose file is renamed away becomes a hole.
// Searching the smallest hole first, then upward from nNext, therefore finds the same first
// free counter as testing every counter from 1. Without the chains n files of one second
// would test 1 + 2 + ... + n counters; with them 5,000 files of one second take as long as
// 5,000 of distinct seconds (1.03 in bench/RenameBench, "run sharing one second / distinct
// seconds").
class DirectoryNames {
public:
    DirectoryNames(OsLayer& os, const DirHandle& dir, size_t nExpected)
        : m_os(os), m_dir(dir), m_texts(TextBlockSize(nExpected), &LargeArrayMemory())
    {
        // Every name listed and, since a renamed file's old name leaves the table (Free), a
        // little more: a name stays behind only where it carries a counter chain. Room for
        // the old names and the new ones, twice the names, made the table of a folder of
        // 1,000,000 files take 94 instead of 47 MB (its capacity goes in powers of two).
        m_nReserved = nExpected + nExpected / 8 + 64;
        m_names.reserve(m_nReserved);
    }

    // The name must outlive this object (the records' names do).
    void AddExisting(std::u16string_view name) { m_names.emplace(name, Entry{}); }

    // Decides once for the folder how names are compared. The listing holds every name, and a
    // name another program creates since is caught by the run's rename, which never replaces;
    // so no name is looked up on disk. A folder that folds case (NTFS, vfat) also counts a name
    // as taken that the listing has in another spelling, so there the table compares names in
    // their upper-case forms. It folds when the first listed name with an ASCII letter, the
    // case of its letters swapped, is found on disk, unless both spellings are listed; a folder
    // without such a name is treated as folding. Folding by UpperCaseUnit may differ from the
    // file system's own for a few letters beyond ASCII: a name it thinks free but the folder
    // does not is caught by the rename like any other taken name.
    //
    // A lookup on disk per new name, as this once did on such folders, made the preview of
    // 10,000 files under Wine take 63-80 s (each lookup of a missing name read the folder).
    void DecideCase()
    {
        bool bFold = true;
        for (const auto& [name, entry] : m_names) {
            const std::u16string swapped = SwappedCase(name);
            if (swapped == name)
                continue;
            bFold = !m_names.contains(swapped) && m_os.NameExists(m_dir, swapped);
            break;
        }
        if (!bFold)
            return;
        NameTable folded(0, NameHash{true}, NameEqual{true}, &LargeArrayMemory());
        folded.reserve(m_nReserved);
        for (const auto& item : m_names) folded.insert(item);
        m_names = std::move(folded);
    }

    // The target itself, or its first free counter variant (nCounter > 0).
    struct Candidate {
        // The target passed in, or a buffer of this object that the next FindFree reuses.
        const std::u16string* pName = nullptr;
        uint64_t nCounter = 0;  // 0: the target itself
        size_t nChain = 0;      // the target's counters when nCounter > 0
        bool bOwn = false;      // the file's own name, which the table holds as taken
    };
    // The counter goes before ext, the file's old extension, which the target ends in. A name
    // equal to ownName, the file's current name, is free for it: a file that already carries
    // its name keeps it. nullopt when the target is taken and cannot carry a counter.
    std::optional<Candidate> FindFree(const std::u16string& target, std::u16string_view ext,
                                      std::u16string_view ownName)
    {
        if (target == ownName)
            return Candidate{&target, 0, 0, true};
        const auto it = m_names.find(std::u16string_view(target));
        if (it == m_names.end() || !it->second.bTaken)
            return Candidate{&target, 0, 0};
        Entry& entry = it->second;
        // A target's variants differ with the extension they keep (none, or its last dot's),
        // so each of the two has a chain of its own.
        if (entry.GetChain(ext.empty()) == 0) {
            m_chains.emplace_back();
            entry.SetChain(ext.empty(), static_cast<uint32_t>(m_chains.size()));
        }
        const size_t nChain = entry.GetChain(ext.empty()) - 1;
        Chain& chain = m_chains[nChain];  // no chain is added below, so this stays valid
        // The file may itself carry a counter variant of the target below where the search
        // resumes; that one is free for it.
        const std::optional<uint64_t> nOwn = OwnCounter(target, ext, ownName);
        for (;;) {
            const bool bHole = !chain.holes.empty();
            const uint64_t k = bHole ? *chain.holes.begin() : chain.nNext;
            if (nOwn && *nOwn < k) {
                m_variant.assign(ownName);
                return Candidate{&m_variant, *nOwn, nChain, true};
            }
            if (!CounterName(target, ext, k, m_variant))
                return std::nullopt;
            if (m_variant == ownName || !IsTaken(m_variant))
                return Candidate{&m_variant, k, nChain, m_variant == ownName};
            if (bHole)
                chain.holes.erase(chain.holes.begin());
            else
                ++chain.nNext;
        }
    }

    // The candidate's name is in use from now on (renamed to, or found taken by a rename).
    void Take(const Candidate& candidate)
    {
        if (candidate.bOwn)
            SetOwnNameTaken(*candidate.pName);
        else
            AddTaken(*candidate.pName);
        if (candidate.nCounter == 0)
            return;
        Chain& chain = m_chains[candidate.nChain];
        if (chain.holes.erase(candidate.nCounter) == 0 && candidate.nCounter == chain.nNext)
            ++chain.nNext;
    }

    // A file has been renamed away from the name, which AddExisting has added. The name
    // leaves the table unless it carries a counter chain: a name the table does not hold is
    // as free as one it marks free.
    void Free(std::u16string_view name)
    {
        if (const auto it = m_names.find(name); it != m_names.end()) {
            if (it->second.GetChain(false) == 0 && it->second.GetChain(true) == 0)
                m_names.erase(it);
            else
                it->second.bTaken = 0;
        }
        // If the name is a counter variant of some target, that target's search must see the
        // gap. With the counter right before the kept extension, "S.k.E" is variant k of
        // target "S.E" (extension ".E") and "T.k" variant k of "T" (no extension); a name may
        // be read both ways, and each reading has its own chain.
        // Without any chain there is no gap to mark: a chain started later tests every
        // counter from 1 and finds this name free in the table.
        if (m_chains.empty())
            return;
        // The name holds no separator, so it is split at its dots alone.
        const size_t nLastDot = name.rfind(u'.');
        if (nLastDot == std::u16string_view::npos)
            return;
        const std::u16string_view head = name.substr(0, nLastDot);
        const std::u16string_view ext = name.substr(nLastDot);
        if (const std::optional<uint64_t> k = ParseCounter(ext.substr(1))) {
            m_freedTarget.assign(head);
            AddHole({}, *k, name);
        }
        const size_t nDot = head.rfind(u'.');
        if (nDot == std::u16string_view::npos)
            return;
        if (const std::optional<uint64_t> k = ParseCounter(head.substr(nDot + 1))) {
            m_freedTarget.assign(head.substr(0, nDot)).append(ext);
            AddHole(ext, *k, name);
        }
    }

private:
    // The first block of the names' texts: for a large folder one huge page, which a pass over
    // 10,000 files fills about to a quarter. Grown from small blocks instead, its blocks of
    // 256 KB to 1 MB each took a huge page of their own (LargeArrayMemory) and made the peak
    // memory of a rename preview over 1,000,000 files 6 MB larger.
    static size_t TextBlockSize(size_t nExpected)
    {
        return nExpected >= 8192 ? size_t{2} << 20 : 1024;
    }

    // Eight bytes, as a folder of a million names keeps a million of them.
    struct Entry {
        // 1 + index of the name's counter chain; 0: none. The counter goes before the
        // name's last dot (a file with extension) or after the whole name (one without).
        uint32_t nChainExt = 0;
        uint32_t nChainNoExt : 31 = 0;
        uint32_t bTaken : 1 = 1;  // 0: renamed away in this pass, not taken since

        uint32_t GetChain(bool bNoExt) const { return bNoExt ? nChainNoExt : nChainExt; }
        void SetChain(bool bNoExt, uint32_t n) { (bNoExt ? nChainNoExt : nChainExt) = n; }
    };
    struct Chain {
        uint64_t nNext = 1;
        std::set<uint64_t> holes;
    };

    // Variant k of m_freedTarget (counter before ext, empty for none) has been freed: a
    // gap in that target's chain, if it has one and the variant really is that name.
    void AddHole(std::u16string_view ext, uint64_t k, std::u16string_view name)
    {
        const auto it = m_names.find(std::u16string_view(m_freedTarget));
        if (it == m_names.end() || it->second.GetChain(ext.empty()) == 0)
            return;
        Chain& chain = m_chains[it->second.GetChain(ext.empty()) - 1];
        if (k >= chain.nNext)
            return;
        if (CounterName(m_freedTarget, ext, k, m_freedVariant) && m_freedVariant == name)
            chain.holes.insert(k);
    }

    // Known names answer at once; any other name is free (see DecideCase). A name this pass
    // has renamed a file away from is free: in the preview the file is still there, and in
    // the run a rename that finds it taken again goes on to the next counter.
    bool IsTaken(const std::u16string& name) const
    {
        const auto it = m_names.find(std::u16string_view(name));
        return it != m_names.end() && it->second.bTaken;
    }

    // The file's own name, which the table holds unless another spelling that shared its
    // entry has been renamed away (Free), on a folder compared as folding case: then it
    // comes back with a text of its own.
    void SetOwnNameTaken(std::u16string_view name)
    {
        if (const auto it = m_names.find(name); it != m_names.end())
            it->second.bTaken = 1;
        else
            AddTaken(name);
    }

    // A name new to the table gets a text of this object's own, copied before the one
    // lookup that inserts it (a lookup, then an insert, hashed and probed each name twice:
    // Take cost 414 instructions per file of the preview of 10,000 files, now 263;
    // callgrind). A name the table holds already, freed earlier in this pass, leaves its
    // copy unused: no more text than that name would have needed had it been new.
    void AddTaken(std::u16string_view name)
    {
        auto* pText = static_cast<char16_t*>(
            m_texts.allocate(name.size() * sizeof(char16_t), alignof(char16_t)));
        std::copy(name.begin(), name.end(), pText);
        const auto [it, bInserted] =
            m_names.try_emplace(std::u16string_view(pText, name.size()), Entry{});
        if (!bInserted)
            it->second.bTaken = 1;
    }

    OsLayer& m_os;
    const DirHandle& m_dir;
    std::u16string m_variant;      // the counter variant FindFree is looking at
    std::u16string m_freedTarget;  // reused buffers of Free
    std::u16string m_freedVariant;
    // Every name known in the directory; the keys are the records' names or m_texts.
    using NameTable = boost::unordered_flat_map<
        std::u16string_view, Entry, NameHash, NameEqual,
        std::pmr::polymorphic_allocator<std::pair<const std::u16string_view, Entry>>>;
    NameTable m_names{0, NameHash{}, NameEqual{}, &LargeArrayMemory()};
    size_t m_nReserved = 0;
    // Texts of names not owned by a record, end to end in a few large blocks: with a string
    // of its own per name the peak memory of "wandeltag-cli rename --dry-run" over 1,000,000
    // files was 358 MB, with the blocks 279 MB.
    std::pmr::monotonic_buffer_resource m_texts;
    // The counter chains of the targets found taken, indexed by their names' entries.
    std::vector<Chain> m_chains;
};

// What a record needs before its new name is checked against the directory's names.
struct Prepared {
    std::u16string strTarget;  // the new name without counter
    std::u16string strDate;    // the date as the preview shows it (preview only)
    bool bUsable = false;      // the file has a date to be named by
    bool bValidName = false;   // strTarget can be a file name
    OsError gone;              // the file is gone since the listing, or no file any more
};

// Reads the status of a file the listing gave by name only (the run's listing, see
// ProcessRenameJob), then works out the file's new name. Writes only to this record, which
// the job does not look at before it has it prepared.
void Prepare(OsLayer& os, const DirHandle& dir, int64_t nUtcOffset, RescureData& record,
             const NameOptions& options, const PathSyntax& syntax, bool bPreview, Prepared& slot)
{
    slot.gone = {};
    if (record.m_bNameOnly) {
        DirEntry status;
        const OsError error = os.ReadStatus(dir, record.m_strName, status);
        if (error.kind == OsErrorKind::gone || error.kind == OsErrorKind::notDirectory) {
            slot.gone = error;
            return;
        }
        if (!error.Failed() && status.bDirectory) {
            slot.gone = os.ErrorOf(OsErrorKind::gone, record.FullPath());
            return;
        }
        // Any other failure leaves the time unknown, with the system's reason.
        TakeStatus(status, nUtcOffset, record);
    }
    // The date part needs a date: a valid one that the correction keeps inside the years
    // 100 to 9999, with or without a pattern, since without one the name would still stand
    // for that date.
    slot.bUsable = BuildNewName(record, options, slot.strTarget);
    slot.strDate.clear();
    if (bPreview)
        record.m_dtModified.FormatTo(kDisplayDateFormat, slot.strDate);
    slot.bValidName = slot.bUsable && IsValidFileName(syntax, slot.strTarget);
    if (!slot.bValidName)
        return;
    // A file named by the rule when it had no extension: what follows its last dot now
    // (".09" of a date) is no extension of its own, and its name is the rule's name without
    // it. Renaming it would append that part once more on every run.
    const std::u16string_view ext = OldExtension(record.m_strName);
    if (!ext.empty() && slot.strTarget.size() == record.m_strName.size() + ext.size() &&
        slot.strTarget.starts_with(record.m_strName))
        slot.strTarget.resize(record.m_strName.size());
}

// How often one file may find its free-looking name taken at the rename before it gives up
// with the system's text. Only a file system whose lookups and renames disagree gets there;
// without a limit it would make the run endless.
constexpr int kMaxCollisions = 1000;

}  // namespace

RenameJobResult ProcessRenameJob(OsLayer& os, std::u16string_view dir, const NameOptions& options,
                                 JobMode mode, RenameJobSink& sink, RunJournal* pJournal,
                                 RescureDataArray* pListing)
{
    RenameJobResult result;
    RescureDataArray ownRecords;
    RescureDataArray& records = pListing ? *pListing : ownRecords;
    records = RescureDataArray();
    std::vector<std::u16string> otherNames;
    // One open directory for the whole pass: the listing, every lookup and every rename.
    std::optional<ScopedDirectory> directory;
    if (!dir.empty()) {
        directory.emplace(os, dir);
        result.scan.error = directory->OpenError();
        result.scan.bOpened = !result.scan.error.Failed();
        // The run lists names only, where the layer can, and reads each file's status shortly
        // before renaming it, on the preparing thread below: the status reads overlap with
        // the renames instead of coming before the first. A journalled run over 10,000 files
        // took 1.06-1.08 times readdir + renameat2 this way, 1.17-1.31 with the status read
        // in the listing.
        if (result.scan.bOpened)
            result.scan.error = ScanDirectory(os, directory->Handle(), dir, records, &otherNames,
                                              mode != JobMode::preview);
    }
    result.nFiles = records.GetSize();
    sink.OnScanned(result.nFiles);
    if (records.GetSize() == 0)
        return result;

    const DirHandle& handle = directory->Handle();
    const PathSyntax syntax = os.Traits().paths;
    DirectoryNames names(os, handle, records.GetSize() + otherNames.size());
    for (const RescureData& record : records) names.AddExisting(record.m_strName);
    for (const std::u16string& name : otherNames) names.AddExisting(name);
    names.DecideCase();

    const bool bPreview = mode == JobMode::preview;
    // The new name and the shown date of each record depend on the record alone, so they are
    // worked out a little ahead on a second thread while this one checks the names against
    // the table: the rename preview of 100,000 files took 0.87 of the time it took without
    // (220 against 254 ms, the listing included).
    const int64_t nUtcOffset = os.GetUtcOffsetNow();  // as the scan took it
    // In the run the worker reads the statuses through a handle of its own
    // (OsLayer::OpenDirectoryAgain); the preview's listing has read them all.
    std::optional<ScopedSecondHandle> aheadDirectory;
    if (!bPreview)
        aheadDirectory.emplace(os, handle);
    BatchAhead<Prepared> preparer(
        records.GetSize(), bPreview || os.ReadsStatusOnAnyThread(),
        [&](size_t i, Prepared& slot, bool bAhead) {
            Prepare(os, bAhead && aheadDirectory ? aheadDirectory->Handle() : handle, nUtcOffset,
                    records[i], options, syntax, bPreview, slot);
        });
    for (size_t nRecord = 0; nRecord < records.GetSize(); ++nRecord) {
        Prepared& prepared = preparer.Get(nRecord);
        const RescureData& record = records[nRecord];
        if (!sink.GoOn(nRecord, record))
            break;
        if (prepared.gone.Failed()) {
            ++result.nFailed;
            sink.OnFileFailed(record, prepared.gone.strText);
            continue;
        }
        const std::u16string& strDate = prepared.strDate;
        auto refuse = [&](std::u16string_view column, std::u16string_view message) {
            ++result.nFailed;
            if (bPreview)
                sink.OnPreviewRow(record, strDate, std::u16string(column));
            else
                sink.OnFileFailed(record, std::u16string(message));
        };

        if (!prepared.bUsable) {
            // A time the listing could not read is the system's failure: its words say why.
            if (record.m_nTimeError != 0)
                refuse(kNotRenamedInvalidDate,
                       os.ErrorOfCode(record.m_nTimeError, record.FullPath()).strText);
            else
                refuse(kNotRenamedInvalidDate, kMessageInvalidDate);
            continue;
        }
        if (!prepared.bValidName) {
            refuse(kNotRenamedInvalidName, kMessageInvalidName);
            continue;
        }

        const std::u16string& strTarget = prepared.strTarget;
        const std::u16string_view ext = OldExtension(record.m_strName);
        int nCollisions = 0;
        for (;;) {
            std::optional<DirectoryNames::Candidate> candidate =
                names.FindFree(strTarget, ext, record.m_strName);
            if (!candidate) {
                refuse(kNotRenamedNameTooLong,
                       os.ErrorOf(OsErrorKind::nameTooLong, record.FullPath()).strText);
                break;
            }
            const std::u16string& strNewName = *candidate->pName;
            if (strNewName == record.m_strName) {
                // Its own name is free for the file: it keeps it, and a second run over the
                // folder changes nothing.
                names.Take(*candidate);
                ++result.nUnchanged;
                if (bPreview)
                    sink.OnPreviewRow(record, strDate, strNewName);
                else
                    sink.OnFileKept(record);
                break;
            }
            if (bPreview) {
                // The dry run: the file now carries the new name and its old one is free.
                names.Take(*candidate);
                names.Free(record.m_strName);
                ++result.nRenamed;
                sink.OnPreviewRow(record, strDate, strNewName);
                break;
            }
            if (pJournal && !pJournal->BeforeRename(record.m_strName, strNewName)) {
                ++result.nFailed;
                sink.OnFileFailed(record, JournalWriteFailedText(pJournal->Error()));
                break;
            }
            const OsError error = os.RenameNoReplace(handle, record.m_strName, strNewName);
            if (error.Failed() && pJournal)
                pJournal->Failed();
            if (!error.Failed()) {
                names.Take(*candidate);
                names.Free(record.m_strName);
                ++result.nRenamed;
                sink.OnFileRenamed(record, strNewName);
                break;
            }
            if (error.kind == OsErrorKind::exists && ++nCollisions <= kMaxCollisions) {
                // Created by someone else since it was looked up: try the next counter.
                names.Take(*candidate);
                continue;
            }
            ++result.nFailed;
            sink.OnFileFailed(record, error.strText);
            break;
        }
    }
    return result;
}

std::u16string RenameResultText(const RenameJobResult& result)
{
    std::u16string text =
        FormatText(LoadStringText(IDS_FERTIG_UMBENANNT), {static_cast<int64_t>(result.nRenamed)});
    if (result.nUnchanged > 0)
        text += FormatText(u"\n%d Dateien hatten ihren Namen schon und behalten ihn.",
                           {static_cast<int64_t>(result.nUnchanged)});
    if (result.nFailed > 0)
        text += FormatText(u"\nNicht umbenannt: %d", {static_cast<int64_t>(result.nFailed)});
    return text;
}
