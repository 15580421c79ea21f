// Directory scan: the file records of one directory, in name order.
#include "core/Scan.h"

#include <algorithm>

#include "codec/Utf16.h"

OsError ScanDirectory(OsLayer& os, DirHandle& dir, std::u16string_view dirText,
                      RescureDataArray& records, std::vector<std::u16string>* pOtherNames)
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
    const OsError error = os.ListDirectory(dir, [&](DirEntry& entry) {
        if (entry.bDirectory) {
            if (pOtherNames)
                pOtherNames->push_back(std::move(entry.strName));
            return;
        }
        RescureData record;
        record.m_strPath = prefix;
        record.m_strName = std::move(entry.strName);
        record.m_bReadOnly = entry.bReadOnly;
        record.m_bLink = entry.bLink;
        record.m_nTimeError = entry.nTimeError;
        FILETIME ft;
        if (!entry.bTimeValid || !FileTimeFromUnix(entry.nModSeconds, entry.nModNanoseconds, ft) ||
            !record.m_dtModified.FromFileTime(ft, nOffset))
            record.m_dtModified.SetStatus(CDateValue::invalid);
        records.Add(std::move(record));
    });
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
    for (size_t i = 0; i < n; ++i) {
        const char16_t ca = a[i];
        const char16_t cb = b[i];
        if (ca == cb)
            continue;
        const char16_t ua = UpperCaseUnit(ca);
        const char16_t ub = UpperCaseUnit(cb);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

void RescureDataArray::SortByName(size_t nFirst)
{
    std::sort(m_records.begin() + static_cast<std::ptrdiff_t>(nFirst), m_records.end(),
              [](const RescureData& a, const RescureData& b) {
                  return CompareFileNames(a.m_strName, b.m_strName) < 0;
              });
}
