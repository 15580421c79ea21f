// The Win32 dialogs' way into the shared dialog logic and the date arithmetic.
//
// The core declares its own SYSTEMTIME and FILETIME, which clash with the Win32 ones, so no
// file that includes the Win32 headers may include the core's date headers. The dialogs
// reach the logic through this header instead; JobDialogBridge.cpp, which includes no Win32
// header, holds the logic objects.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class JobDialogView;
class OsLayer;

// What a job dialog's window reports to its logic (see JobDialogLogic).
class JobDialogActions {
public:
    virtual ~JobDialogActions() = default;
    virtual void OnInit() = 0;
    virtual void OnChanged() = 0;
    // Another program changed the folder on disk.
    virtual void OnFolderChanged() = 0;
    // Returns whether the dialog closes.
    virtual bool OnStart() = 0;
    virtual void OnCalculate() = 0;
    virtual void OnBrowse() = 0;
    // The rename dialog's pattern box: an entry was picked. The set-date dialog has none.
    virtual void OnPatternSelected() = 0;
    // The correction of the last pass, in seconds.
    virtual int32_t Correction() const = 0;
};

std::unique_ptr<JobDialogActions> MakeRenameDialogActions(OsLayer& os, JobDialogView& view);
std::unique_ptr<JobDialogActions> MakeSetDateDialogActions(OsLayer& os, JobDialogView& view);

// A date and time as the pickers give it, month 1..12.
struct PickerParts {
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
};

// The calculator's difference in seconds from the start (the date of startDate, the time of
// startTime) to the desired moment (likewise); nothing when a value is no valid date and time.
std::optional<int32_t> CorrectionBetween(const PickerParts& startDate, const PickerParts& startTime,
                                         const PickerParts& desiredDate,
                                         const PickerParts& desiredTime);
