// A job dialog's controls as the shared dialog logic sees them, for both Qt job dialogs.
#pragma once

#include "dialogs/JobDialogView.h"

class CNeuListCtrl;
class DirectoryEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// Shows a box of the dialog logic, owned by pOwner, and returns the answer.
MessageAnswer ShowJobMessage(QWidget* pOwner, const JobMessage& message);

class QtJobDialogView : public JobDialogView {
public:
    // The dialog's controls; a job without a control leaves it null, and the logic never
    // asks for it.
    struct Controls {
        DirectoryEdit* pDirectory = nullptr;
        QComboBox* pPattern = nullptr;
        QCheckBox* pWithName = nullptr;
        QLineEdit* pPostFix = nullptr;
        QLabel* pCountLine = nullptr;
        QLineEdit* pCorrection = nullptr;
        CNeuListCtrl* pList = nullptr;
    };

    // pOwner owns the boxes, the calculator and the folder picker.
    explicit QtJobDialogView(QWidget* pOwner) : m_pOwner(pOwner) {}

    Controls m_controls;

    std::u16string ControlText(JobControl control) const override;
    void SetControlText(JobControl control, std::u16string_view text) override;
    bool IsChecked(JobControl control) const override;
    void SetChecked(JobControl control, bool bChecked) override;
    void SetEntries(JobControl control, const std::vector<std::u16string>& entries) override;
    void SelectEntry(JobControl control, int nIndex) override;
    int SelectedEntry(JobControl control) const override;
    void SetColumns(const std::array<std::u16string_view, 3>& headers) override;
    void BeginRows() override;
    void AddRow(std::u16string_view strColumn1, std::u16string_view strColumn2,
                std::u16string_view strColumn3) override;
    void EndRows() override;
    MessageAnswer ShowMessage(const JobMessage& message) override;
    std::optional<int32_t> RunCalculator(bool bRenameJob) override;
    std::optional<std::u16string> PickFolder(std::u16string_view strStart) override;

private:
    QWidget* m_pOwner;
};
