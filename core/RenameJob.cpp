// The rename job and its preview: one pass over the records with one switch.
#include "core/RenameJob.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/Decimal.h"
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

// Texts that must live as long as the table that points into them, appended to large
// blocks: a name costs no allocation of its own, and the names lie close together.
class TextArena {
public:
    std::u16string_view Store(std::u16string_view text)
    {
        if (m_nFree < text.size()) {
            const size_t nBlock = std::max(kBlockSize, text.size());
            m_blocks.emplace_back(new char16_t[nBlock]);
            m_pNext = m_blocks.back().get();
            m_nFree = nBlock;
        }
        char16_t* pText = m_pNext;
        std::copy(text.begin(), text.end(), pText);
        m_pNext += text.size();
        m_nFree -= text.size();
        return {pText, text.size()};
    }

private:
    static constexpr size_t kBlockSize = 32768;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    char16_t* m_pNext = nullptr;
    size_t m_nFree = 0;
};

// The names of one directory: an open-addressing table, since a pass looks up every file's
// name a few times and a node per name would cost an allocation and a cache miss each. The
// slots hold only a part of the hash and an index, so the table of a large directory stays
// small enough for the processor's caches; a name's text and state are looked at only when
// the hash matches. The texts must outlive the table; nothing is ever removed.
enum class NameState : uint8_t { taken, freed };

// What the table knows of one name.
struct NameEntry {
    NameState state = NameState::taken;
    uint32_t nChain = 0;  // 1 + index of the name's counter chain; 0: none
};

class NameTable {
public:
    void Reserve(size_t nNames)
    {
        size_t nSlots = 16;
        while (nSlots < 2 * nNames) nSlots *= 2;
        if (nSlots > m_slots.size())
            Rehash(nSlots);
        m_names.reserve(nNames);
    }

    // Valid until the next Add.
    NameEntry* Find(std::u16string_view name)
    {
        if (m_slots.empty())
            return nullptr;
        const uint64_t nHash = Hash(name);
        const uint32_t nTag = Tag(nHash);
        for (size_t i = nHash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot slot = m_slots[i];
            if (slot.nIndex == 0)
                return nullptr;
            if (slot.nTag == nTag) {
                Name& known = m_names[slot.nIndex - 1];
                if (known.View() == name)
                    return &known.entry;
            }
        }
    }

    // The index of the name's entry. A name not in the table yet is added with state and
    // the text that textOf(name) gives, and *pAdded is set. One walk over the slots either
    // way: in a large directory every slot visited is a likely cache miss.
    template <typename TextOf>
    uint32_t Insert(std::u16string_view name, NameState state, TextOf textOf, bool* pAdded)
    {
        if (2 * (m_names.size() + 1) > m_slots.size())
            Rehash(std::max<size_t>(16, 2 * m_slots.size()));
        const uint64_t nHash = Hash(name);
        const uint32_t nTag = Tag(nHash);
        for (size_t i = nHash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[i];
            if (slot.nIndex == 0) {
                const std::u16string_view text = textOf(name);
                m_names.push_back(Name{text.data(), text.size(), NameEntry{state, 0}});
                slot = Slot{nTag, static_cast<uint32_t>(m_names.size())};
                if (pAdded)
                    *pAdded = true;
                return slot.nIndex - 1;
            }
            if (slot.nTag == nTag && m_names[slot.nIndex - 1].View() == name)
                return slot.nIndex - 1;
        }
    }

    // Valid until the next Insert.
    NameEntry& Entry(uint32_t nIndex) { return m_names[nIndex].entry; }

private:
    struct Slot {
        uint32_t nTag = 0;    // the upper half of the name's hash
        uint32_t nIndex = 0;  // 1 + index into m_names; 0: empty
    };
    struct Name {
        const char16_t* pText = nullptr;
        size_t nSize = 0;
        NameEntry entry;
        std::u16string_view View() const { return {pText, nSize}; }
    };

    // Four UTF-16 units at a time, multiplied and folded so that the low bits, which pick
    // the slot, mix in the high ones.
    static uint64_t Hash(std::u16string_view name)
    {
        constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
        uint64_t n = name.size() * kMul;
        const char16_t* p = name.data();
        size_t nLeft = name.size();
        for (; nLeft >= 4; p += 4, nLeft -= 4) {
            uint64_t block;
            std::memcpy(&block, p, sizeof block);
            n = (n ^ block) * kMul;
            n ^= n >> 32;
        }
        if (nLeft > 0) {
            uint64_t block = 0;
            std::memcpy(&block, p, nLeft * sizeof(char16_t));
            n = (n ^ block) * kMul;
        }
        n ^= n >> 29;
        n *= kMul;
        return n ^ (n >> 32);
    }
    static uint32_t Tag(uint64_t nHash) { return static_cast<uint32_t>(nHash >> 32); }

    void Place(uint64_t nHash, Slot slot)
    {
        size_t i = nHash & (m_slots.size() - 1);
        while (m_slots[i].nIndex != 0) i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = slot;
    }

    void Rehash(size_t nSlots)
    {
        m_slots.assign(nSlots, Slot{});
        for (size_t i = 0; i < m_names.size(); ++i) {
            const uint64_t nHash = Hash(m_names[i].View());
            Place(nHash, Slot{Tag(nHash), static_cast<uint32_t>(i + 1)});
        }
    }

    std::vector<Slot> m_slots;  // a power of two long, at most half full
    std::vector<Name> m_names;  // in the order they were added
};

// The names of the directory as this pass leaves them, and per target the counters known to
// be taken, so that each target's counter search resumes where the last one stopped instead
// of testing 1, 2, 3 ... again.
//
// Invariant for each target T with a chain: every counter k in [1, nNext) that is not in
// holes names a taken variant. A variant whose file is renamed away becomes a hole.
// Searching the smallest hole first, then upward from nNext, therefore finds the same first
// free counter as testing every counter from 1.
class DirectoryNames {
public:
    DirectoryNames(OsLayer& os, const DirHandle& dir, size_t nExpected) : m_os(os), m_dir(dir)
    {
        m_names.Reserve(2 * nExpected);  // the old names and the new ones
    }

    // The name must outlive this object (the records' names do). Returns the handle that
    // Free takes for the name.
    uint32_t AddExisting(const std::u16string& name)
    {
        return m_names.Insert(
            name, NameState::taken, [](std::u16string_view text) { return text; }, nullptr);
    }

    // The target itself, or its first free counter variant (nCounter > 0).
    struct Candidate {
        // The target passed in, or a buffer of this object that the next FindFree reuses.
        const std::u16string* pName = nullptr;
        uint64_t nCounter = 0;  // 0: the target itself
        size_t nChain = 0;      // the target's counters when nCounter > 0
    };
    // nullopt when the target is taken and cannot carry a counter.
    std::optional<Candidate> FindFree(const std::u16string& target)
    {
        if (!IsTaken(target))
            return Candidate{&target, 0, 0};
        // A taken name is in the table: IsTaken has added it if the disk had it.
        NameEntry* pEntry = m_names.Find(target);
        if (pEntry->nChain == 0) {
            m_chains.emplace_back();
            pEntry->nChain = static_cast<uint32_t>(m_chains.size());
        }
        const size_t nChain = pEntry->nChain - 1;
        Chain& chain = m_chains[nChain];  // no chain is added below, so this stays valid
        for (;;) {
            const bool bHole = !chain.holes.empty();
            const uint64_t k = bHole ? *chain.holes.begin() : chain.nNext;
            if (!CounterName(target, k, m_variant))
                return std::nullopt;
            if (!IsTaken(m_variant))
                return Candidate{&m_variant, k, nChain};
            if (bHole)
                chain.holes.erase(chain.holes.begin());
            else
                ++chain.nNext;
        }
    }

    // The candidate's name is in use from now on (renamed to, or found taken by a rename).
    void Take(const Candidate& candidate)
    {
        SetState(*candidate.pName, NameState::taken);
        if (candidate.nCounter == 0)
            return;
        Chain& chain = m_chains[candidate.nChain];
        if (chain.holes.erase(candidate.nCounter) == 0 && candidate.nCounter == chain.nNext)
            ++chain.nNext;
    }

    // A file has been renamed away from the name, which AddExisting has given nEntry.
    // Leaves every candidate's name intact.
    void Free(uint32_t nEntry, const std::u16string& name)
    {
        m_names.Entry(nEntry).state = NameState::freed;
        // If the name is a counter variant of some target, that target's search must see the
        // gap. A name is variant k of at most one target: with an extension, stem "S.k" and
        // extension E belong to target S + E; without a dot in the stem, "T" + ".k" belongs
        // to T, which has no extension.
        // The name holds no "/", so its stem and extension are split at its last dot.
        const std::u16string_view view(name);
        const size_t nLastDot = view.rfind(u'.');
        if (nLastDot == std::u16string_view::npos)
            return;
        const std::u16string_view stem = view.substr(0, nLastDot);
        const std::u16string_view ext = view.substr(nLastDot);
        std::optional<uint64_t> k;
        const size_t nDot = stem.rfind(u'.');
        if (nDot != std::u16string_view::npos) {
            k = ParseCounter(stem.substr(nDot + 1));
            if (k)
                m_freedTarget.assign(stem.substr(0, nDot)).append(ext);
        } else {
            k = ParseCounter(ext.substr(1));
            if (k)
                m_freedTarget.assign(stem);
        }
        if (!k)
            return;
        const NameEntry* pEntry = m_names.Find(m_freedTarget);
        if (!pEntry || pEntry->nChain == 0)
            return;
        Chain& chain = m_chains[pEntry->nChain - 1];
        if (*k >= chain.nNext)
            return;
        if (CounterName(m_freedTarget, *k, m_freedVariant) && m_freedVariant == name)
            chain.holes.insert(*k);
    }

private:
    struct Chain {
        uint64_t nNext = 1;
        std::set<uint64_t> holes;
    };

    // Gives a name new to the table a text of this object's own.
    struct StoreText {
        TextArena& texts;
        std::u16string_view operator()(std::u16string_view text) const { return texts.Store(text); }
    };

    // Known names answer at once; any other name is looked up on disk once, which also
    // catches names that exist under another spelling (case-insensitive file systems) or
    // were created since the scan. A name this pass has renamed a file away from is free
    // without asking the disk: in the preview the file is still there, and in the run a
    // rename that finds it taken again goes on to the next counter.
    bool IsTaken(const std::u16string& name)
    {
        if (const NameEntry* pEntry = m_names.Find(name))
            return pEntry->state == NameState::taken;
        if (!m_os.NameExists(m_dir, name))
            return false;
        m_names.Insert(name, NameState::taken, StoreText{m_texts}, nullptr);
        return true;
    }

    // A name new to the table gets a text of this object's own.
    void SetState(const std::u16string& name, NameState state)
    {
        bool bAdded = false;
        const uint32_t nEntry = m_names.Insert(name, state, StoreText{m_texts}, &bAdded);
        if (!bAdded)
            m_names.Entry(nEntry).state = state;
    }

    OsLayer& m_os;
    const DirHandle& m_dir;
    std::u16string m_variant;      // the counter variant FindFree is looking at
    std::u16string m_freedTarget;  // reused buffers of Free
    std::u16string m_freedVariant;
    // Every name known in the directory; freed: renamed away in this pass, not taken since.
    NameTable m_names;
    TextArena m_texts;  // texts of names not owned by a record
    // The counter chains of the targets found taken, indexed by their names' entries.
    std::vector<Chain> m_chains;
};

// How often one file may find its free-looking name taken at the rename before it gives up
// with the system's text. Only a file system whose lookups and renames disagree gets there;
// without a limit it would make the run endless.
constexpr int kMaxCollisions = 1000;

}  // namespace

RenameJobResult ProcessRenameJob(OsLayer& os, std::u16string_view dir, const NameOptions& options,
                                 JobMode mode, RenameJobSink& sink)
{
    RenameJobResult result;
    RescureDataArray records;
    std::vector<std::u16string> otherNames;
    // One open directory for the whole pass: the listing, every lookup and every rename.
    std::optional<ScopedDirectory> directory;
    if (!dir.empty()) {
        directory.emplace(os, dir);
        result.scan.error = directory->OpenError();
        result.scan.bOpened = !result.scan.error.Failed();
        if (result.scan.bOpened)
            result.scan.error = ScanDirectory(os, directory->Handle(), dir, records, &otherNames);
    }
    result.nFiles = records.GetSize();
    sink.OnScanned(result.nFiles);
    if (records.GetSize() == 0)
        return result;

    const DirHandle& handle = directory->Handle();
    const PathSyntax syntax = os.Traits().paths;
    DirectoryNames names(os, handle, records.GetSize() + otherNames.size());
    std::vector<uint32_t> recordEntries;  // per record, its old name's handle in names
    recordEntries.reserve(records.GetSize());
    for (size_t i = 0; i < records.GetSize(); ++i)
        recordEntries.push_back(names.AddExisting(records[i].m_strName));
    for (const std::u16string& name : otherNames) names.AddExisting(name);

    const bool bPreview = mode == JobMode::preview;
    // Buffers reused for every record.
    std::u16string strDate;
    std::u16string strTarget;
    const bool bPattern = !DateFormatAt(options.nFormatIndex).empty();
    for (size_t nRecord = 0; nRecord < records.GetSize(); ++nRecord) {
        const RescureData& record = records[nRecord];
        // The date part needs a date that can be formatted: a valid one that the correction
        // keeps inside the years 100 to 9999. Without a pattern the date is not checked.
        const bool bUsable = (!bPattern || record.m_dtModified.IsValid()) &&
                             (BuildNewName(record, options, strTarget) || !bPattern);
        if (bPreview) {
            strDate.clear();
            record.m_dtModified.FormatTo(kDisplayDateFormat, strDate);
        }
        auto refuse = [&](std::u16string_view column, std::u16string_view message) {
            ++result.nFailed;
            if (bPreview)
                sink.OnPreviewRow(record, strDate, std::u16string(column));
            else
                sink.OnFileFailed(record, std::u16string(message));
        };

        if (!bUsable) {
            refuse(kNotRenamedInvalidDate, kMessageInvalidDate);
            continue;
        }
        if (!IsValidFileName(syntax, strTarget)) {
            refuse(kNotRenamedInvalidName, kMessageInvalidName);
            continue;
        }

        int nCollisions = 0;
        for (;;) {
            std::optional<DirectoryNames::Candidate> candidate = names.FindFree(strTarget);
            if (!candidate) {
                refuse(kNotRenamedNameTooLong,
                       os.ErrorOf(OsErrorKind::nameTooLong, record.FullPath()).strText);
                break;
            }
            const std::u16string& strNewName = *candidate->pName;
            if (bPreview) {
                // The dry run: the file now carries the new name and its old one is free.
                names.Take(*candidate);
                names.Free(recordEntries[nRecord], record.m_strName);
                ++result.nRenamed;
                sink.OnPreviewRow(record, strDate, strNewName);
                break;
            }
            const OsError error = os.RenameNoReplace(handle, record.m_strName, strNewName);
            if (!error.Failed()) {
                names.Take(*candidate);
                names.Free(recordEntries[nRecord], record.m_strName);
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
