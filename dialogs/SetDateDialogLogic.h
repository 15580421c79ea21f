// The set-date dialog's logic: dates read out of the file names, shifted by the correction
// and written into the files as their modification times.
#pragma once

#include "dialogs/JobDialogLogic.h"

class SetDateDialogLogic : public JobDialogLogic {
public:
    using JobDialogLogic::JobDialogLogic;

    // Settings (section "Tagwandel"): the directory "Verz".
    void LoadSaveSettings(bool bLoad) override;

protected:
    bool IsRenameJob() const override { return false; }
    std::array<std::u16string_view, 3> Columns() const override;
    std::u16string Confirmation(std::u16string_view dir) const override;
    Pass MakePass(std::u16string dir, JobMode mode) override;
};
