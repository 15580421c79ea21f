// The naming rule of the rename job: date patterns, the new name of one file and the counter
// that tells a taken name apart.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/DateValue.h"
#include "core/Scan.h"
#include "platform/PathSyntax.h"

class OsLayer;

// The six date patterns, in the order of the pattern box. The settings keep the pattern text,
// the dialog an index into this table.
inline constexpr std::array<std::u16string_view, 6> DateFormatTable = {
    u"%Y.%m.%d_%H.%M.%S", u"%y.%m.%d_%H.%M.%S", u"%Y.%m.%d.%H.%M.%S",
    u"%y.%m.%d.%H.%M.%S", u"%Y%m%d%H%M%S",      u"%y%m%d%H%M%S",
};

// The pattern at an index of the table; the empty pattern for -1 or any other index outside.
std::u16string_view DateFormatAt(int nFormatIndex);

// The one moment formatted with each pattern, in table order: the entries of the pattern box.
std::array<std::u16string, 6> FormatExamples(const CDateValue& dt);

// A path cut into its parts.
struct PathParts {
    std::u16string strDrive;  // "C:" where the syntax knows drive letters, else empty
    std::u16string strDir;    // after the drive, up to and including the last separator
    std::u16string strName;   // the stem: the name up to its last dot
    std::u16string strExt;    // the last dot and what follows; empty when the name has no dot

    bool operator==(const PathParts&) const = default;
};

// Longest directory part, stem or extension that SplitPath accepts, in UTF-16 units.
inline constexpr size_t kMaxPathPart = 255;

// Splits off a drive ("C:", where the syntax has drive letters), then at the last separator
// and at the last dot of the name part. On POSIX only "/" separates and a backslash or a colon
// is an ordinary character; on Windows "\" and "/" both separate. When the directory part,
// the stem or the extension is longer than kMaxPathPart, all four parts are empty.
PathParts SplitPath(std::u16string_view path, const PathSyntax& syntax);

// The inputs of one preview or rename run, read from the dialog's controls (or the command
// line) just before the run.
struct NameOptions {
    int nFormatIndex = 0;        // 0..5 into DateFormatTable; -1: no pattern, no date part
    bool bMitDateiname = false;  // append "_" and the old stem after the date
    std::u16string strPostFix;   // appended verbatim after the date (and the stem)
    int32_t nKorrekturzeit = 0;  // seconds added to the modification time
};

// The new name of a file, without directory and without counter: the corrected time in the
// pattern, then "_" + old stem when asked for, then the fixed text, then the old extension.
// Applies the rule as it stands: it neither refuses nor repairs anything, so a record with an
// out-of-range date gets "Invalid DateTime" as its date part (the job refuses such names, see
// core/RenameJob.h).
std::u16string BuildNewName(const RescureData& record, const NameOptions& options);
// The same into strNew, whose old content is replaced, so a loop can reuse one buffer.
// False when the file's date is no date to name it by: the record's time could not be read,
// or the corrected time lies outside the years 100 to 9999. This holds with every pattern,
// the empty one included, since the date is what the name stands for.
bool BuildNewName(const RescureData& record, const NameOptions& options, std::u16string& strNew);

// The extension a file's new name keeps: its old name's last dot and what follows (empty
// when it has none). Counters go right before it.
std::u16string_view OldExtension(std::u16string_view oldName);

// True when anything exists under the path (a dangling link too); any failure to look
// counts as free.
bool PathExists(OsLayer& os, std::u16string_view path);

// The counter variant n (n >= 1) of a new name that ends in the file's old extension ext
// (OldExtension; empty for a file without one): the name before ext + "." + n + ext. So the
// counter never lands inside the date: a file without extension named 2012.05.02_23.06.40
// gets 2012.05.02_23.06.40.22, not 2012.05.02_23.06.22.40. nullopt when the name is empty,
// does not end in ext, or the part before ext or ext itself is longer than kMaxPathPart.
std::optional<std::u16string> CounterName(std::u16string_view name, std::u16string_view ext,
                                          uint64_t n);
// The same into strVariant, whose old content is replaced; false (strVariant then undefined)
// where the other form gives nullopt.
bool CounterName(std::u16string_view name, std::u16string_view ext, uint64_t n,
                 std::u16string& strVariant);

// The target itself when nothing exists under it, else the first counter variant 1, 2, 3 ...
// that is free, each built from the unsuffixed target with the counter before ext (see
// CounterName). Variants stay in the target's directory however long that is. nullopt when
// the target is taken and its name cannot carry a counter.
// This tests every candidate on disk; the rename job gets the same answers in linear time.
std::optional<std::u16string> FindFreePath(OsLayer& os, std::u16string_view target,
                                           std::u16string_view ext);
