// The naming rule of the rename job.
#include "core/NameRule.h"

#include "platform/OsLayer.h"

std::u16string_view DateFormatAt(int nFormatIndex)
{
    if (nFormatIndex < 0 || nFormatIndex >= static_cast<int>(DateFormatTable.size()))
        return {};
    return DateFormatTable[static_cast<size_t>(nFormatIndex)];
}

std::array<std::u16string, 6> FormatExamples(const CDateValue& dt)
{
    std::array<std::u16string, 6> examples;
    for (size_t i = 0; i < DateFormatTable.size(); ++i) examples[i] = dt.Format(DateFormatTable[i]);
    return examples;
}

namespace {

// The parts of a path as views into it; all empty when a part exceeds its limit.
struct PathViews {
    std::u16string_view dir, stem, ext;
};

PathViews SplitViews(std::u16string_view path)
{
    const size_t nSlash = path.rfind(u'/');
    const size_t nNameStart = nSlash == std::u16string_view::npos ? 0 : nSlash + 1;
    const std::u16string_view name = path.substr(nNameStart);
    const size_t nDot = name.rfind(u'.');
    PathViews views;
    views.dir = path.substr(0, nNameStart);
    views.stem = nDot == std::u16string_view::npos ? name : name.substr(0, nDot);
    views.ext = nDot == std::u16string_view::npos ? std::u16string_view() : name.substr(nDot);
    if (views.dir.size() > kMaxPathPart || views.stem.size() > kMaxPathPart ||
        views.ext.size() > kMaxPathPart)
        return {};
    return views;
}

}  // namespace

PathParts SplitPath(std::u16string_view path)
{
    const PathViews views = SplitViews(path);
    PathParts parts;
    parts.strDir = views.dir;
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
    const PathViews old = SplitViews(record.m_strName);
    strNew.reserve(strNew.size() + 1 + old.stem.size() + options.strPostFix.size() +
                   old.ext.size());
    if (options.bMitDateiname) {
        strNew += u'_';
        strNew += old.stem;
    }
    strNew += options.strPostFix;
    strNew += old.ext;
    return bDateOk;
}

bool PathExists(OsLayer& os, std::u16string_view path)
{
    return os.PathExists(path);
}

std::optional<std::u16string> CounterName(std::u16string_view name, uint64_t n)
{
    std::u16string strVariant;
    if (!CounterName(name, n, strVariant))
        return std::nullopt;
    return strVariant;
}

bool CounterName(std::u16string_view name, uint64_t n, std::u16string& strVariant)
{
    const PathViews parts = SplitViews(name);
    if (parts.stem.empty() && parts.ext.empty())
        return false;  // an empty name, or one whose parts exceed the limits
    char16_t digits[20];
    size_t nDigits = 0;
    do {
        digits[nDigits++] = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    } while (n != 0);
    strVariant.clear();
    strVariant.reserve(parts.stem.size() + 1 + nDigits + parts.ext.size());
    strVariant += parts.stem;
    strVariant += u'.';
    while (nDigits > 0) strVariant += digits[--nDigits];
    strVariant += parts.ext;
    return true;
}

std::optional<std::u16string> FindFreePath(OsLayer& os, std::u16string_view target)
{
    if (!PathExists(os, target))
        return std::u16string(target);
    // The variants come from the name alone: splitting the whole path would lose the
    // directory when it is longer than a path part may be, and the file would land in the
    // working directory.
    const size_t nSlash = target.rfind(u'/');
    const size_t nNameStart = nSlash == std::u16string_view::npos ? 0 : nSlash + 1;
    const std::u16string_view dir = target.substr(0, nNameStart);
    const std::u16string_view name = target.substr(nNameStart);
    for (uint64_t n = 1;; ++n) {
        std::optional<std::u16string> variant = CounterName(name, n);
        if (!variant)
            return std::nullopt;
        std::u16string candidate(dir);
        candidate += *variant;
        if (!PathExists(os, candidate))
            return candidate;
    }
}
