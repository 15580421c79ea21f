// Directory scan: the file records of one directory, in name order.
#include "core/Scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

#include "codec/Utf16.h"

void TakeStatus(const DirEntry& entry, int64_t nUtcOffset, RescureData& record)
{
    record.m_bNameOnly = false;
    record.m_bReadOnly = entry.bReadOnly;
    record.m_bLink = entry.bLink;
    record.m_nTimeError = entry.nTimeError;
    record.m_nModSeconds = entry.bTimeValid ? entry.nModSeconds : INT64_MIN;
    FILETIME ft;
    if (!entry.bTimeValid || !FileTimeFromUnix(entry.nModSeconds, entry.nModNanoseconds, ft) ||
        !record.m_dtModified.FromFileTime(ft, nUtcOffset))
        record.m_dtModified.SetStatus(CDateValue::invalid);
}

OsError ScanDirectory(OsLayer& os, DirHandle& dir, std::u16string_view dirText,
                      RescureDataArray& records, std::vector<std::u16string>* pOtherNames,
                      bool bNamesOnly)
{
    std::u16string prefixText;
    prefixText.reserve(dirText.size() + 1);
    prefixText.append(dirText);
    prefixText.push_back(os.Traits().paths.cSeparator);
    const SharedText prefix(std::move(prefixText));  // one text for all records

    // One offset for the whole scan, the one in force now, as the program has always
    // converted file times: a file from the other half of the year shows the offset of
    // today, not of its own date. Taking it once also spares a zone lookup per file.
    const int64_t nOffset = os.GetUtcOffsetNow();

    const size_t nFirst = records.GetSize();
    auto sink = [&](DirEntry& entry) {
        if (entry.bDirectory) {
            if (pOtherNames)
                pOtherNames->push_back(std::move(entry.strName));
            return;
        }
        RescureData record;
        record.m_strPath = prefix;
        record.m_strName = std::move(entry.strName);
        if (entry.bNameOnly) {
            record.m_bNameOnly = true;
            record.m_bLink = entry.bLink;
            record.m_dtModified.SetStatus(CDateValue::invalid);
        } else {
            TakeStatus(entry, nOffset, record);
        }
        records.Add(std::move(record));
    };
    const OsError error = bNamesOnly ? os.ListNames(dir, sink) : os.ListDirectory(dir, sink);
    records.SortByName(nFirst);
    return error;
}

ScanOutcome ScanDirectory(OsLayer& os, std::u16string_view dirText, RescureDataArray& records,
                          std::vector<std::u16string>* pOtherNames)
{
    ScanOutcome outcome;
    ScopedDirectory dir(os, dirText);
    if (dir.OpenError().Failed()) {
        outcome.error = dir.OpenError();
        return outcome;
    }
    outcome.bOpened = true;
    outcome.error = ScanDirectory(os, dir.Handle(), dirText, records, pOtherNames);
    return outcome;
}

std::u16string IncompleteListingMessage(std::u16string_view dirText, const OsError& error)
{
    std::u16string text = u"Das Verzeichnis „";
    text += DisplayText(dirText);
    text += u"“ konnte nicht vollständig gelesen werden:\n";
    text += error.strText;
    return text;
}

char16_t UpperCaseUnit(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
    auto minus = [c](int n) { return static_cast<char16_t>(c - n); };
    if (c < 0x100) {
        if (c == 0xB5)
            return 0x39C;  // micro sign: Greek capital mu
        if (c == 0xFF)
            return 0x178;
        return c >= 0xE0 && c != 0xF7 && c != 0xDF ? minus(0x20) : c;
    }
    if (c < 0x180) {
        // Latin Extended-A: pairs of capital and small letter, the capital first, except in
        // the runs that start on an odd unit.
        if (c == 0x131)
            return u'I';  // dotless i
        if (c == 0x17F)
            return u'S';  // long s
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return c % 2 == 0 ? minus(1) : c;
        if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x178)
            return c;
        return c % 2 == 1 ? minus(1) : c;
    }
    if (c >= 0x3AC && c <= 0x3CE) {  // Greek
        if (c == 0x3AC)
            return 0x386;
        if (c <= 0x3AF)
            return minus(0x25);
        if (c == 0x3C2)
            return 0x3A3;  // final sigma
        if (c >= 0x3B1 && c <= 0x3CB)
            return minus(0x20);
        if (c == 0x3CC)
            return 0x38C;
        if (c >= 0x3CD)
            return minus(0x3F);
        return c;
    }
    if (c >= 0x430 && c <= 0x4FF) {  // Cyrillic
        if (c <= 0x44F)
            return minus(0x20);
        if (c <= 0x45F)
            return minus(0x50);
        if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0))
            return c % 2 == 1 ? minus(1) : c;
        if (c >= 0x4C1 && c <= 0x4CE)
            return c % 2 == 0 ? minus(1) : c;
        if (c == 0x4CF)
            return 0x4C0;
        return c;
    }
    if (c >= 0x561 && c <= 0x586)  // Armenian
        return minus(0x30);
    if (c >= 0x1E00 && c <= 0x1EFF && c != 0x1E9E && !(c >= 0x1E96 && c <= 0x1E9F))
        return c % 2 == 1 ? minus(1) : c;  // Latin Extended Additional
    if (c >= 0xFF41 && c <= 0xFF5A)        // full-width letters
        return minus(0x20);
    return c;
}

int CompareFileNames(std::u16string_view a, std::u16string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    for (;;) {
        // Skips the units both names share, four at a time: names of one folder often share
        // a long start ("IMG_2023...") and mostly one case.
        while (i + 4 <= n) {
            uint64_t wa, wb;
            std::memcpy(&wa, a.data() + i, sizeof wa);
            std::memcpy(&wb, b.data() + i, sizeof wb);
            if (wa != wb)
                break;
            i += 4;
        }
        while (i < n && a[i] == b[i]) ++i;
        if (i == n)
            break;
        const char16_t ua = UpperCaseUnit(a[i]);
        const char16_t ub = UpperCaseUnit(b[i]);
        if (ua != ub)
            return ua < ub ? -1 : 1;
        ++i;  // the same letter in another case
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Equal but for case: the units as they stand decide.
    const int nOrdinal = a.compare(b);
    return nOrdinal < 0 ? -1 : (nOrdinal > 0 ? 1 : 0);
}

void RescureDataArray::Grow()
{
    // A folder of more than a thousand files goes from 1,024 records straight to 16,384 (a
    // block of 1.4 MB), then doubles as before: each doubling below that moved the records
    // into fresh memory, a page fault per 4 KB, and a fault costs about 10 us on a virtual
    // machine. The large block comes from LargeArrayMemory, in huge pages where the process
    // does not keep its heap. With the sort's keys also there, a set-date run over 10,000
    // files at the command line faulted 385 times instead of 725 and took 52.4 instead of
    // 55.3 ms. The counts stay powers of two, so a million records take no more room than
    // before.
    constexpr size_t kFew = 1024;
    constexpr size_t kLargeStep = 16384;
    const size_t nSize = m_records.size();
    m_records.reserve(nSize < kFew ? std::max<size_t>(2 * nSize, 16)
                                   : std::max(2 * nSize, kLargeStep));
}

void RescureDataArray::SortByName(size_t nFirst)
{
    const size_t nCount = m_records.size() - nFirst;
    if (nCount < 2)
        return;
    constexpr size_t kMinForTwoThreads = 8192;
    // Each record gets a key of the upper-case forms of its first sixteen units after the
    // start all names share (a camera's "IMG_2023..."), so that almost every comparison is
    // one of two numbers in a small array; only equal keys compare the names themselves.
    // Sorting the records directly took more than half as long as listing the folder.
    // A unit missing from a short name counts as 0, which sorts it first, as the full
    // comparison does; and no name holds a NUL.
    // A large folder is worked on in two halves on two threads, each half's keys sorted on
    // its own and the two then merged: 100,000 names took 0.7 of the time on one thread (19
    // against 27 ms). Otherwise the one half is the whole.
    const bool bHalves = nCount >= kMinForTwoThreads && std::thread::hardware_concurrency() >= 2;
    const size_t nHalf = bHalves ? nCount / 2 : nCount;
    auto inHalves = [&](const auto& part) {
        if (!bHalves) {
            part(0, nCount);
            return;
        }
        std::thread second;
        try {
            second = std::thread(part, nHalf, nCount);
        } catch (const std::system_error&) {
            part(nHalf, nCount);  // no thread to be had: both halves here
        }
        part(0, nHalf);
        if (second.joinable())
            second.join();
    };

    const std::u16string_view first = m_records[nFirst].m_strName;
    size_t nSharedOf[2] = {first.size(), first.size()};
    inHalves([&](size_t nBegin, size_t nEnd) {
        size_t& nShared = nSharedOf[nBegin == 0 ? 0 : 1];
        for (size_t i = nBegin; i < nEnd && nShared > 0; ++i) {
            const std::u16string_view name = m_records[nFirst + i].m_strName;
            const size_t n = std::min(nShared, name.size());
            size_t k = 0;
            while (k < n && name[k] == first[k]) ++k;
            nShared = k;
        }
    });
    const size_t nShared = std::min(nSharedOf[0], nSharedOf[1]);
    // Sixteen units take most names past the date a camera or this program puts in front.
    constexpr size_t kKeyWords = 4;
    struct Key {
        uint64_t words[kKeyWords];
        const char16_t* pName;  // the record's name, for keys that are equal
        uint32_t nLength;
        uint32_t nIndex;
    };
    // A unit's upper-case form; ASCII, most units of most names, without the call.
    auto upper = [](char16_t c) {
        return c < 0x80 ? static_cast<char16_t>(c - (static_cast<char16_t>(c - u'a') < 26) * 0x20)
                        : UpperCaseUnit(c);
    };
    std::pmr::vector<Key> keys(nCount, &LargeArrayMemory());
    auto fillKey = [&](size_t i) {
        const std::u16string_view name = m_records[nFirst + i].m_strName;
        Key& key = keys[i];
        for (size_t w = 0; w < kKeyWords; ++w) {
            const size_t nAt = nShared + 4 * w;
            uint64_t nWord = 0;
            uint64_t nUnits;  // four units as they stand, the first in the lowest bits
            if constexpr (std::endian::native == std::endian::little) {
                if (nAt + 4 <= name.size()) {
                    std::memcpy(&nUnits, name.data() + nAt, sizeof nUnits);
                    if ((nUnits & 0xFF80FF80FF80FF80u) == 0) {
                        // Four ASCII units at once: a unit from 'a' to 'z' loses 0x20, then
                        // the first unit goes to the top.
                        const uint64_t nFromA = nUnits + (0x80 - u'a') * 0x0001000100010001u;
                        const uint64_t nPastZ = nUnits + (0x80 - u'z' - 1) * 0x0001000100010001u;
                        const uint64_t nLower = nFromA & ~nPastZ & 0x0080008000800080u;
                        nWord = nUnits - (nLower >> 2);
                        nWord = (nWord >> 32) | (nWord << 32);
                        nWord = ((nWord >> 16) & 0x0000FFFF0000FFFFu) |
                                ((nWord & 0x0000FFFF0000FFFFu) << 16);
                        key.words[w] = nWord;
                        continue;
                    }
                }
            }
            for (size_t k = 0; k < 4; ++k)
                nWord = (nWord << 16) | (nAt + k < name.size() ? upper(name[nAt + k]) : 0);
            key.words[w] = nWord;
        }
        key.pName = name.data();
        key.nLength = static_cast<uint32_t>(name.size());
        key.nIndex = static_cast<uint32_t>(nFirst + i);
    };
    auto less = [](const Key& a, const Key& b) {
        for (size_t w = 0; w < kKeyWords; ++w)
            if (a.words[w] != b.words[w])
                return a.words[w] < b.words[w];
        return CompareFileNames({a.pName, a.nLength}, {b.pName, b.nLength}) < 0;
    };
    inHalves([&](size_t nBegin, size_t nEnd) {
        for (size_t i = nBegin; i < nEnd; ++i) fillKey(i);
        std::sort(keys.begin() + nBegin, keys.begin() + nEnd, less);
    });
    // The order as record indices, the two halves merged into it; then the keys go. Merging
    // the keys themselves in place took a buffer of half of them (24 MB over 1,000,000 names),
    // the indices a sixth of that.
    std::pmr::vector<uint32_t> order(nCount, &LargeArrayMemory());
    size_t nA = 0, nB = nHalf, nOut = 0;
    while (nA < nHalf && nB < nCount)
        order[nOut++] = less(keys[nB], keys[nA]) ? keys[nB++].nIndex : keys[nA++].nIndex;
    while (nA < nHalf) order[nOut++] = keys[nA++].nIndex;
    while (nB < nCount) order[nOut++] = keys[nB++].nIndex;
    std::pmr::vector<Key>(keys.get_allocator()).swap(keys);
    // Then the records are put in place by following the permutation's cycles, without a
    // second array of records: each record moves once, through one spare.
    std::vector<bool> placed(nCount, false);
    for (size_t nStart = 0; nStart < nCount; ++nStart) {
        if (placed[nStart] || order[nStart] == nFirst + nStart) {
            placed[nStart] = true;
            continue;
        }
        RescureData spare = std::move(m_records[nFirst + nStart]);
        size_t nAt = nStart;
        for (;;) {
            placed[nAt] = true;
            const size_t nFrom = order[nAt] - nFirst;
            if (nFrom == nStart) {
                m_records[nFirst + nAt] = std::move(spare);
                break;
            }
            m_records[nFirst + nAt] = std::move(m_records[nFirst + nFrom]);
            nAt = nFrom;
        }
    }
}
