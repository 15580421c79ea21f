// The rename job and its preview: one pass over the records with one switch.
#include "core/RenameJob.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/OsLayer.h"

namespace {

// A counter as CounterName writes it: decimal, at least 1, no leading zero.
std::optional<uint64_t> ParseCounter(std::u16string_view digits)
{
    if (digits.empty() || digits.size() > 19 || digits[0] == u'0')
        return std::nullopt;
    uint64_t n = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - u'0');
    }
    return n;
}

// A name that a file can carry in the directory: not empty, not "." or "..", and neither a
// separator (the file would leave the directory) nor a NUL in it.
bool IsValidFileName(std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    return name.find_first_of(std::u16string_view(u"/\0", 2)) == std::u16string_view::npos;
}

// The names of one directory: an open-addressing table of views, since a pass looks up
// every file's name a few times and a node per name would cost an allocation and a cache
// miss each. The texts must outlive the table; nothing is ever removed.
enum class NameState : uint8_t { taken, freed };

class NameTable {
public:
    void Reserve(size_t nNames)
    {
        size_t nSlots = 16;
        while (nSlots < 2 * nNames) nSlots *= 2;
        if (nSlots > m_slots.size())
            Rehash(nSlots);
    }

    NameState* Find(std::u16string_view name)
    {
        if (m_slots.empty())
            return nullptr;
        const uint64_t nHash = Hash(name);
        for (size_t i = nHash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[i];
            if (!slot.pText)
                return nullptr;
            if (slot.nHash == nHash && slot.View() == name)
                return &slot.state;
        }
    }

    // Adds a name that is not in the table yet.
    void Add(std::u16string_view name, NameState state)
    {
        if (2 * (m_nUsed + 1) > m_slots.size())
            Rehash(std::max<size_t>(16, 2 * m_slots.size()));
        Place(Slot{Hash(name), name.data(), name.size(), state});
        ++m_nUsed;
    }

private:
    struct Slot {
        uint64_t nHash = 0;
        const char16_t* pText = nullptr;
        size_t nSize = 0;
        NameState state = NameState::taken;
        std::u16string_view View() const { return {pText, nSize}; }
    };

    // FNV-1a over the UTF-16 units, folded so that the low bits, which pick the slot, mix
    // in the high ones.
    static uint64_t Hash(std::u16string_view name)
    {
        uint64_t n = 14695981039346656037ull;
        for (char16_t c : name) {
            n ^= c;
            n *= 1099511628211ull;
        }
        return n ^ (n >> 29);
    }

    void Place(const Slot& slot)
    {
        size_t i = slot.nHash & (m_slots.size() - 1);
        while (m_slots[i].pText) i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = slot;
    }

    void Rehash(size_t nSlots)
    {
        std::vector<Slot> old(nSlots);
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.pText)
                Place(slot);
    }

    std::vector<Slot> m_slots;  // a power of two long, at most half full
    size_t m_nUsed = 0;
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
    DirectoryNames(OsLayer& os, std::u16string_view prefix, size_t nExpected)
        : m_os(os), m_prefix(prefix)
    {
        m_names.Reserve(2 * nExpected);  // the old names and the new ones
    }

    // The name must outlive this object (the records' names do).
    void AddExisting(const std::u16string& name)
    {
        if (!m_names.Find(name))
            m_names.Add(name, NameState::taken);
    }

    // The target itself, or its first free counter variant (nCounter > 0). nullopt when the
    // target is taken and cannot carry a counter.
    struct Chain;
    struct Candidate {
        std::u16string strName;
        uint64_t nCounter = 0;    // 0: the target itself
        Chain* pChain = nullptr;  // the target's counters when nCounter > 0
    };
    std::optional<Candidate> FindFree(const std::u16string& target)
    {
        if (!IsTaken(target))
            return Candidate{target, 0};
        Chain& chain = m_chains[target];
        for (;;) {
            const bool bHole = !chain.holes.empty();
            const uint64_t k = bHole ? *chain.holes.begin() : chain.nNext;
            std::optional<std::u16string> name = CounterName(target, k);
            if (!name)
                return std::nullopt;
            if (!IsTaken(*name))
                return Candidate{std::move(*name), k, &chain};
            if (bHole)
                chain.holes.erase(chain.holes.begin());
            else
                ++chain.nNext;
        }
    }

    // The candidate's name is in use from now on (renamed to, or found taken by a rename).
    void Take(const Candidate& candidate)
    {
        SetState(candidate.strName, NameState::taken);
        if (candidate.nCounter == 0)
            return;
        Chain& chain = *candidate.pChain;
        if (chain.holes.erase(candidate.nCounter) == 0 && candidate.nCounter == chain.nNext)
            ++chain.nNext;
    }

    // A file has been renamed away from the name.
    void Free(const std::u16string& name)
    {
        SetState(name, NameState::freed);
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
        std::u16string target;
        std::optional<uint64_t> k;
        const size_t nDot = stem.rfind(u'.');
        if (nDot != std::u16string_view::npos) {
            k = ParseCounter(stem.substr(nDot + 1));
            if (k)
                target.append(stem.substr(0, nDot)).append(ext);
        } else {
            k = ParseCounter(ext.substr(1));
            if (k)
                target.assign(stem);
        }
        if (!k)
            return;
        auto it = m_chains.find(target);
        if (it == m_chains.end() || *k >= it->second.nNext)
            return;
        if (CounterName(target, *k) == name)
            it->second.holes.insert(*k);
    }

    struct Chain {
        uint64_t nNext = 1;
        std::set<uint64_t> holes;
    };

private:
    // Known names answer at once; any other name is looked up on disk once, which also
    // catches names that exist under another spelling (case-insensitive file systems) or
    // were created since the scan. A name this pass has renamed a file away from is free
    // without asking the disk: in the preview the file is still there, and in the run a
    // rename that finds it taken again goes on to the next counter.
    bool IsTaken(const std::u16string& name)
    {
        if (const NameState* pState = m_names.Find(name))
            return *pState == NameState::taken;
        m_path.assign(m_prefix);
        m_path += name;
        if (!PathExists(m_os, m_path))
            return false;
        m_names.Add(m_texts.emplace_back(name), NameState::taken);
        return true;
    }

    OsLayer& m_os;
    std::u16string m_prefix;
    std::u16string m_path;  // reused buffer for the disk lookups
    // A name new to the table gets a text of this object's own.
    void SetState(const std::u16string& name, NameState state)
    {
        if (NameState* pState = m_names.Find(name))
            *pState = state;
        else
            m_names.Add(m_texts.emplace_back(name), state);
    }

    // Every name known in the directory; freed: renamed away in this pass, not taken since.
    NameTable m_names;
    std::deque<std::u16string> m_texts;  // texts of names not owned by a record
    std::unordered_map<std::u16string, Chain> m_chains;
};

// The date part needs a date that can be formatted: a valid one that the correction keeps
// inside the years 100 to 9999. Without a pattern the date does not enter the name.
bool DateUsable(const RescureData& record, const NameOptions& options)
{
    if (DateFormatAt(options.nFormatIndex).empty())
        return true;
    return record.m_dtModified.IsValid() &&
           record.m_dtModified.Shifted(options.nKorrekturzeit).Year() != -1;
}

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
    if (!dir.empty())
        ScanDirectory(os, dir, records, &otherNames);
    result.nFiles = records.GetSize();
    sink.OnScanned(result.nFiles);
    if (records.GetSize() == 0)
        return result;

    const std::u16string& prefix = records[0].m_strPath;
    DirectoryNames names(os, prefix, records.GetSize() + otherNames.size());
    for (const RescureData& record : records) names.AddExisting(record.m_strName);
    for (const std::u16string& name : otherNames) names.AddExisting(name);

    const bool bPreview = mode == JobMode::preview;
    std::u16string strDate;
    std::u16string strTo;
    for (const RescureData& record : records) {
        if (bPreview)
            strDate = record.m_dtModified.Format(kDisplayDateFormat);
        auto refuse = [&](std::u16string_view column, std::u16string message) {
            ++result.nFailed;
            if (bPreview)
                sink.OnPreviewRow(record, strDate, std::u16string(column));
            else
                sink.OnFileFailed(record, message);
        };

        if (!DateUsable(record, options)) {
            refuse(kNotRenamedInvalidDate, std::u16string(kMessageInvalidDate));
            continue;
        }
        const std::u16string target = BuildNewName(record, options);
        if (!IsValidFileName(target)) {
            refuse(kNotRenamedInvalidName, std::u16string(kMessageInvalidName));
            continue;
        }

        int nCollisions = 0;
        for (;;) {
            std::optional<DirectoryNames::Candidate> candidate = names.FindFree(target);
            if (!candidate) {
                refuse(kNotRenamedNameTooLong, os.GetErrorText(ENAMETOOLONG));
                break;
            }
            if (bPreview) {
                // The dry run: the file now carries the new name and its old one is free.
                names.Take(*candidate);
                names.Free(record.m_strName);
                ++result.nRenamed;
                sink.OnPreviewRow(record, strDate, candidate->strName);
                break;
            }
            strTo.assign(prefix);
            strTo += candidate->strName;
            const OsError error = os.RenameNoReplace(record.FullPath(), strTo);
            if (!error.Failed()) {
                names.Take(*candidate);
                names.Free(record.m_strName);
                ++result.nRenamed;
                sink.OnFileRenamed(record, candidate->strName);
                break;
            }
            if (error.nCode == EEXIST && ++nCollisions <= kMaxCollisions) {
                // Created by someone else since it was looked up: try the next counter.
                names.Take(*candidate);
                continue;
            }
            ++result.nFailed;
            sink.OnFileFailed(record, os.GetErrorText(error.nCode));
            break;
        }
    }
    return result;
}
