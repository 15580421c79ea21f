// The naming rule of the rename job.
#include "core/NameRule.h"

#include <algorithm>

#include "core/Decimal.h"
#include "platform/OsLayer.h"

// The range is checked while the index is still signed, because the cast below would turn -1 into
// a huge unsigned position. An index outside the table gives an empty view.
std::u16string_view DateFormatAt(int nFormatIndex)
{
    if (nFormatIndex < 0 || nFormatIndex >= static_cast<int>(DateFormatTable.size()))
        return {};
    return DateFormatTable[static_cast<size_t>(nFormatIndex)];
}

std::array<std::u16string, 6> FormatExamples(const CDateValue& dt)
{
    std::array<std::u16string, 6> examples;
    // The array has six places but the loop follows the table's size, so a seventh format needs a
    // larger array type as well.
    for (size_t i = 0; i < DateFormatTable.size(); ++i) examples[i] = dt.Format(DateFormatTable[i]);
    return examples;
}

namespace {

// The stem and extension of a name (no directory in it) as views into it; both empty when
// either exceeds its limit.
struct NameViews {
    std::u16string_view stem, ext;
};

// The last dot divides the name and stays with the extension, so stem plus extension is the name
// again: "a.tar.gz" gives "a.tar" and ".gz", ".profile" an empty stem and ".profile". The views
// are valid only as long as the characters behind the name.
NameViews SplitName(std::u16string_view name)
{
    const size_t nDot = name.rfind(u'.');
    NameViews views;
    views.stem = nDot == std::u16string_view::npos ? name : name.substr(0, nDot);
    views.ext = nDot == std::u16string_view::npos ? std::u16string_view() : name.substr(nDot);
    if (views.stem.size() > kMaxPathPart || views.ext.size() > kMaxPathPart)
        return {};
    return views;
}

}  // namespace

PathParts SplitPath(std::u16string_view path, const PathSyntax& syntax)
{
    PathParts parts;
    size_t nDrive = 0;
    if (syntax.bDriveLetters && path.size() >= 2 && path[1] == u':')
        nDrive = 2;
    // The maximum keeps the name from starting inside the drive, which would make the length
    // nNameStart - nDrive wrap around.
    const size_t nNameStart = std::max(nDrive, NameStart(syntax, path));
    const std::u16string_view dir = path.substr(nDrive, nNameStart - nDrive);
    const std::u16string_view name = path.substr(nNameStart);
    const NameViews views = SplitName(name);
    // A name with at least one character leaves the stem or the extension filled, so both empty
    // here means that SplitName found one over its limit. The parts are then returned unfilled,
    // without even the drive.
    if (dir.size() > kMaxPathPart || (views.stem.empty() && views.ext.empty() && !name.empty()))
        return parts;
    parts.strDrive = path.substr(0, nDrive);
    parts.strDir = dir;
    parts.strName = views.stem;
    parts.strExt = views.ext;
    return parts;
}

std::u16string BuildNewName(const RescureData& record, const NameOptions& options)
{
    std::u16string strNew;
    BuildNewName(record, options, strNew);
    return strNew;
}

bool BuildNewName(const RescureData& record, const NameOptions& options, std::u16string& strNew)
{
    strNew.clear();
    // Shifted is valid whatever the record's status; only the range can fail.
    const CDateValue dt = record.m_dtModified.Shifted(options.nKorrekturzeit);
    const bool bDateOk = dt.FormatTo(DateFormatAt(options.nFormatIndex), strNew);
    const NameViews old = SplitName(record.m_strName);
    strNew.reserve(strNew.size() + 1 + old.stem.size() + options.strPostFix.size() +
                   old.ext.size());
    // With the stem "IMG_1", the postfix "-a" and the extension ".jpg", the date text is followed
    // by "_IMG_1-a.jpg", or by "-a.jpg" when the old name is left out.
    if (options.bMitDateiname) {
        strNew += u'_';
        strNew += old.stem;
    }
    strNew += options.strPostFix;
    strNew += old.ext;
    // The name is put together even when the date fails, so callers must go by the result and not
    // by whether strNew has text.
    return bDateOk && record.m_dtModified.IsValid();
}

std::u16string_view OldExtension(std::u16string_view oldName)
{
    return SplitName(oldName).ext;
}

bool PathExists(OsLayer& os, std::u16string_view path)
{
    return os.PathExists(path);
}

std::optional<std::u16string> CounterName(std::u16string_view name, std::u16string_view ext,
                                          uint64_t n)
{
    std::u16string strVariant;
    if (!CounterName(name, ext, n, strVariant))
        return std::nullopt;
    return strVariant;
}

// Puts the number between stem and extension: "photo.jpg" with ".jpg" and 2 becomes "photo.2.jpg".
// A refusal leaves strVariant untouched. The name and extension must not be views into strVariant,
// which is cleared before they are copied.
bool CounterName(std::u16string_view name, std::u16string_view ext, uint64_t n,
                 std::u16string& strVariant)
{
    if (name.empty() || !name.ends_with(ext))
        return false;
    const std::u16string_view stem = name.substr(0, name.size() - ext.size());
    if (stem.size() > kMaxPathPart || ext.size() > kMaxPathPart)
        return false;
    // The largest 64-bit number has 20 digits. They are filled in from the end, so the text runs
    // from pDigits to the end of the array.
    char16_t digits[20];
    char16_t* pDigits = WriteDecimalBackwards(digits + 20, n);
    strVariant.clear();
    strVariant.reserve(stem.size() + 1 + static_cast<size_t>(digits + 20 - pDigits) + ext.size());
    strVariant += stem;
    strVariant += u'.';
    strVariant.append(pDigits, digits + 20);
    strVariant += ext;
    return true;
}

std::optional<std::u16string> FindFreePath(OsLayer& os, std::u16string_view target,
                                           std::u16string_view ext)
{
    if (!PathExists(os, target))
        return std::u16string(target);
    // The variants come from the name alone: splitting the whole path would lose the
    // directory when it is longer than a path part may be, and the file would land in the
    // working directory.
    const size_t nNameStart = NameStart(os.Traits().paths, target);
    const std::u16string_view dir = target.substr(0, nNameStart);
    const std::u16string_view name = target.substr(nNameStart);
    for (uint64_t n = 1;; ++n) {
        std::optional<std::u16string> variant = CounterName(name, ext, n);
        // Whether CounterName refuses depends on the name and extension, not on n, so this can
        // only happen in the first round.
        if (!variant)
            return std::nullopt;
        std::u16string candidate(dir);
        candidate += *variant;
        if (!PathExists(os, candidate))
            return candidate;
    }
}
