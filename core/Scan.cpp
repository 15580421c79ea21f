// Directory scan: the file records of one directory, in listing order.
#include "core/Scan.h"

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

    return os.ListDirectory(dir, [&](DirEntry& entry) {
        if (entry.bDirectory) {
            if (pOtherNames)
                pOtherNames->push_back(std::move(entry.strName));
            return;
        }
        RescureData record;
        record.m_strPath = prefix;
        record.m_strName = std::move(entry.strName);
        record.m_bReadOnly = entry.bReadOnly;
        FILETIME ft;
        if (!entry.bTimeValid || !FileTimeFromUnix(entry.nModSeconds, entry.nModNanoseconds, ft) ||
            !record.m_dtModified.FromFileTime(ft, nOffset))
            record.m_dtModified.SetStatus(CDateValue::invalid);
        records.Add(std::move(record));
    });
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
