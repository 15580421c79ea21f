// A Win32 job dialog's controls as the shared dialog logic sees them, and the pieces both
// Win32 job dialogs share: message boxes, the folder-browse button of the directory field
// and the folder picker.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/JobDialogView.h"
#include "win32/BackgroundWork.h"
#include "win32/NeuListCtrl.h"

class CProgressWindow;
class FolderWatch;

class Win32JobDialogView : public JobDialogView {
public:
    // Opens the folder picker over hOwner at strStart; the picked folder, nothing on cancel.
    using FolderPicker =
        std::function<std::optional<std::u16string>(HWND hOwner, std::u16string_view strStart)>;

    Win32JobDialogView();
    // Waits for a preview build still running (abandoned by then: it ends at its next file).
    ~Win32JobDialogView() override;

    // The program builds its previews on a thread of their own and watches the folder; off,
    // as in the tests of the dialogs' steps, a preview is built at once where it is asked
    // for and nothing is watched.
    static void SetBackgroundPreviews(bool bOn);
    static bool BackgroundPreviews();

    // Binds the view to the dialog's controls (the job's numbers from the template).
    void Attach(HWND hDlg);
    // The dialog's window is going: no preview is shown any more, the folder no longer
    // watched, a progress window closed.
    void Detach();
    // The dialog hands its messages to the view first: true when it was the view's (a
    // finished preview build, a change of the folder on disk).
    bool OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    // While a run shows its progress: Escape and the close box of the dialog stop the run
    // instead of closing the dialog under it. True when there was such a run.
    bool CancelRun();

    // Called after another program changed the watched folder (once for a burst of changes).
    std::function<void()> m_onFolderChanged;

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
    std::unique_ptr<RowBatch> NewRows() override;
    void AddRows(std::unique_ptr<RowBatch> rows) override;
    MessageAnswer ShowMessage(const JobMessage& message) override;
    std::optional<int32_t> RunCalculator(bool bRenameJob) override;
    std::optional<std::u16string> PickFolder(std::u16string_view strStart) override;
    void RunInBackground(std::function<void()> work, std::function<void()> done) override;
    void WatchDirectory(std::u16string_view dir) override;
    bool ReportProgress(size_t nDone, size_t nAll, std::u16string_view strCurrent) override;
    void EndProgress() override;

    // The messages the view posts to its dialog.
    static constexpr UINT kWorkDoneMessage = WM_APP + 1;
    static constexpr UINT kFolderChangedMessage = WM_APP + 2;

private:
    HWND Control(JobControl control) const;
    // A box, the calculator or the folder picker is open while this lives: a change of the
    // folder waits until they are all closed.
    class ModalScope;
    void TellPendingFolderChange();

    HWND m_hDlg = nullptr;
    int m_nSettingText = 0;
    // The window has gone: nothing is built or watched for it any more.
    bool m_bDetached = false;
    // Builds one preview at a time.
    BackgroundWork m_work;
    std::unique_ptr<FolderWatch> m_pWatch;
    // A lasting run's progress window.
    std::unique_ptr<CProgressWindow> m_pProgress;
    // Boxes and dialogs of the view open now, and a change of the folder that came meanwhile:
    // the logic hears of it once it is back from them and from a run, never from inside.
    int m_nModal = 0;
    bool m_bFolderChangePending = false;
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

// Gives an edit field of a dialog a folder button (IDC_ORDNERKNOPF) at its right end, in the
// field's former width, with no tab stop of its own. The button, F4 and Alt+Down in the field
// call onBrowse.
void EnableFolderBrowseButton(HWND hEdit, std::function<void()> onBrowse);

// The heading font: the control's font at a character height of 14 pixels, bold. Null when
// the control has no font; the caller deletes it with DeleteObject.
HFONT SetBoldHeadingFont(HWND hControl);
