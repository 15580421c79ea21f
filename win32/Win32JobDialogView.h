// A Win32 job dialog's controls as the shared dialog logic sees them, and the pieces both
// Win32 job dialogs share: message boxes, the folder-browse button of the directory field
// and the folder picker.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/JobDialogView.h"
#include "win32/NeuListCtrl.h"

class Win32JobDialogView : public JobDialogView {
public:
    // Opens the folder picker over hOwner at strStart; the picked folder, nothing on cancel.
    using FolderPicker =
        std::function<std::optional<std::u16string>(HWND hOwner, std::u16string_view strStart)>;

    // Binds the view to the dialog's controls (the job's numbers from the template).
    void Attach(HWND hDlg);

    // True while the view sets a text itself: the dialog takes no EN_CHANGE for the user's.
    bool IsSettingText() const { return m_nSettingText > 0; }

    CNeuListCtrl m_list;
    // The folder picker; the system's by default, tests put their own in its place.
    FolderPicker m_pickFolder;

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
    HWND Control(JobControl control) const;

    HWND m_hDlg = nullptr;
    int m_nSettingText = 0;
};

// The program's name, the executable's base name: the caption of every box.
std::wstring AppName();

// A window's text, and setting it.
std::u16string WindowText(HWND hWnd);
void SetWindowText16(HWND hWnd, std::u16string_view text);

// A modal box owned by hOwner with the program's name as caption. An OK box with an extra
// button is a task dialog (OK stays the default, Escape answers OK); every other box a
// message box.
MessageAnswer ShowJobMessage(HWND hOwner, const JobMessage& message);

// The system's folder picker (IFileOpenDialog picking folders) over hOwner, opened at
// strStart when that is a folder.
std::optional<std::u16string> PickFolderWithShell(HWND hOwner, std::u16string_view strStart);

// Gives an edit field a folder button at its right end (inside the field, no tab stop of its
// own). The button, F4 and Alt+Down in the field call onBrowse.
void EnableFolderBrowseButton(HWND hEdit, std::function<void()> onBrowse);

// The heading font: the control's font at a character height of 14 pixels, bold. Null when
// the control has no font; the caller deletes it with DeleteObject.
HFONT SetBoldHeadingFont(HWND hControl);
