// The logic objects behind the Win32 job dialogs. Includes no Win32 header (see the header).
#include "win32/JobDialogBridge.h"

#include "core/DateValue.h"
#include "dialogs/RenameDialogLogic.h"
#include "dialogs/SetDateDialogLogic.h"

namespace {

// Fits a logic class to the JobDialogActions interface by forwarding the calls, so the window can
// drive either dialog's logic without knowing its type. The logic object is held by value and
// lives exactly as long as the adapter.
template <class Logic>
class Actions : public JobDialogActions {
public:
    Actions(OsLayer& os, JobDialogView& view) : m_logic(os, view) {}

    void OnInit() override { m_logic.OnInit(); }
    void OnChanged() override { m_logic.OnChanged(); }
    void OnFolderChanged() override { m_logic.OnFolderChanged(); }
    bool OnStart() override { return m_logic.OnStart(); }
    void OnCalculate() override { m_logic.OnCalculate(); }
    void OnBrowse() override { m_logic.OnBrowse(); }
    void OnPatternSelected() override
    {
        // Decided at compile time: for a Logic without this method the body is empty and the call
        // does nothing.
        if constexpr (requires { m_logic.OnPatternSelected(); })
            m_logic.OnPatternSelected();
    }
    // Read from the logic at each call, so a correction it has just changed is seen at once.
    int32_t Correction() const override { return m_logic.m_nKorrekturzeit; }

private:
    Logic m_logic;
};

// A picker's value as a date value; invalid when the parts name no date and time.
CDateValue PickerValue(const PickerParts& parts)
{
    // Starts invalid, which is what the return for a year out of range hands back.
    CDateValue value(0.0, CDateValue::invalid);
    // Checked before the cast to 16 bits, which would wrap: 65537 would turn into the year 1.
    if (parts.nYear < 1 || parts.nYear > 0xFFFF)
        return value;
    SYSTEMTIME st;
    st.wYear = static_cast<uint16_t>(parts.nYear);
    st.wMonth = static_cast<uint16_t>(parts.nMonth);
    st.wDay = static_cast<uint16_t>(parts.nDay);
    st.wHour = static_cast<uint16_t>(parts.nHour);
    st.wMinute = static_cast<uint16_t>(parts.nMinute);
    st.wSecond = static_cast<uint16_t>(parts.nSecond);
    value.FromSystemTime(st);
    return value;
}

}  // namespace

std::unique_ptr<JobDialogActions> MakeRenameDialogActions(OsLayer& os, JobDialogView& view)
{
    // The logic type is fixed here; the caller gets and owns only the interface.
    return std::make_unique<Actions<RenameDialogLogic>>(os, view);
}

std::unique_ptr<JobDialogActions> MakeSetDateDialogActions(OsLayer& os, JobDialogView& view)
{
    return std::make_unique<Actions<SetDateDialogLogic>>(os, view);
}

std::optional<int32_t> CorrectionBetween(const PickerParts& startDate, const PickerParts& startTime,
                                         const PickerParts& desiredDate,
                                         const PickerParts& desiredTime)
{
    const CDateValue origDatum = PickerValue(startDate);
    const CDateValue origZeit = PickerValue(startTime);
    const CDateValue neuDatum = PickerValue(desiredDate);
    const CDateValue neuZeit = PickerValue(desiredTime);
    // Each picker's value must be valid as a whole, including the half that is not used below: a
    // time picker with an impossible date also gives no result.
    if (!origDatum.IsValid() || !origZeit.IsValid() || !neuDatum.IsValid() || !neuZeit.IsValid())
        return std::nullopt;
    // Only the date of a date picker and the time of a time picker count.
    CDateValue start;
    CDateValue desired;
    // Joins the halves into two moments. With the 1st in the date picker and 10:00:00 in the time
    // picker, start is the 1st at 10:00:00, whatever day the time picker holds.
    if (!start.SetParts(origDatum.Year(), origDatum.Month(), origDatum.Day(), origZeit.Hour(),
                        origZeit.Minute(), origZeit.Second()) ||
        !desired.SetParts(neuDatum.Year(), neuDatum.Month(), neuDatum.Day(), neuZeit.Hour(),
                          neuZeit.Minute(), neuZeit.Second()))
        return std::nullopt;
    // Start goes first, so a later desired moment gives a positive correction: the same time one
    // day later is 86400.
    return CDateValue::SecondsBetween(start, desired);
}
