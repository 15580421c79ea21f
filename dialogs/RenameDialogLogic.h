// The rename dialog's logic: every file of a directory gets a name made from its
// modification time, after a pattern, the old name and a fixed text.
#pragma once

#include "dialogs/JobDialogLogic.h"

class RenameDialogLogic : public JobDialogLogic {
public:
    using JobDialogLogic::JobDialogLogic;

    // The user picked an entry of the pattern box. Picking also changes the box's text,
    // which the view reports as a change first; the preview is built again only when that
    // has not shown this pattern already.
    void OnPatternSelected();

    // Settings (section "Allg"): directory "Verz", pattern "Format" (one of the six pattern
    // texts; anything else loads as the first), fixed text "PostFix", check box
    // "MitDateiname" (default 1). Loading sets the controls only; saving a typed pattern
    // that matches no entry keeps the stored one.
    void LoadSaveSettings(bool bLoad) override;
    // Empties the pattern box and fills it with the current time in the six patterns; entry
    // 0 is selected.
    void FillFormatCombo();
    // The pattern the box stands for: the entry whose text its field shows exactly, or -1
    // when the typed text matches no entry (the name then has no date part).
    int SelectedFormatIndex() const;

protected:
    bool IsRenameJob() const override { return true; }
    std::array<std::u16string_view, 3> Columns() const override;
    std::u16string Confirmation(std::u16string_view dir) const override;
    void FillControls() override { FillFormatCombo(); }
    void PassStarting() override;
    Pass MakePass(std::u16string dir, JobMode mode) override;

private:
    std::vector<std::u16string> m_vecPatternEntries;  // as the box holds them
    int m_nFormatIndexShown = -2;                     // the pattern of the last pass
};
