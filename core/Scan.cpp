// Directory scan: the file records of one directory, in listing order.
#include "core/Scan.h"

#include "platform/OsLayer.h"

void ScanDirectory(OsLayer& os, std::u16string_view dir, RescureDataArray& records,
                   std::vector<std::u16string>* pOtherNames)
{
    std::u16string prefixText;
    prefixText.reserve(dir.size() + 1);
    prefixText.append(dir);
    prefixText.push_back(kPathSeparator);  // also after a trailing separator: "dir/" gives "dir//"
    const SharedText prefix(std::move(prefixText));  // one text for all records

    // One offset for the whole scan, the one in force now, as the program has always
    // converted file times: a file from the other half of the year shows the offset of
    // today, not of its own date. Taking it once also spares a zone lookup per file.
    const int64_t nOffset = os.GetUtcOffsetNow();

    os.ListDirectory(dir, [&](DirEntry& entry) {
        if (entry.bDirectory) {
            if (pOtherNames)
                pOtherNames->push_back(std::move(entry.strName));
            return;
        }
        RescureData record;
        record.m_strPath = prefix;
        record.m_strName = std::move(entry.strName);
        FILETIME ft;
        if (!entry.bTimeValid || !FileTimeFromUnix(entry.nModSeconds, entry.nModNanoseconds, ft) ||
            !record.m_dtModified.FromFileTime(ft, nOffset))
            record.m_dtModified.SetStatus(CDateValue::invalid);
        records.Add(std::move(record));
    });
    // A directory that cannot be listed is simply an empty one for the caller.
}

void ScanDirectory(std::u16string_view dir, RescureDataArray& records)
{
    ScanDirectory(CurrentOsLayer(), dir, records);
}
