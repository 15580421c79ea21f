// What both job dialogs do, whatever toolkit shows them: the order of their opening, the
// rebuild of the preview on every change, Start with its boxes, the calculator and the
// folder picker. RenameDialogLogic and SetDateDialogLogic add what their job differs in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/JobMode.h"
#include "core/Scan.h"
#include "dialogs/JobDialogView.h"

class OsLayer;

class JobDialogLogic {
public:
    // The logic works on the files and the settings through os and shows everything in
    // view; both outlive it. Nothing is read or shown before OnInit.
    JobDialogLogic(OsLayer& os, JobDialogView& view);
    virtual ~JobDialogLogic() = default;
    JobDialogLogic(const JobDialogLogic&) = delete;
    JobDialogLogic& operator=(const JobDialogLogic&) = delete;

    // The dialog opens: fills the controls from the settings, sets the correction to 0 and
    // builds the preview once (not once per filled control: a folder may hold many
    // thousands of files).
    void OnInit();
    // The user changed a text or the check box: the preview is built again.
    void OnChanged();
    // Start: saves the settings (also when the run then stops), then runs the job with its
    // boxes. Returns whether the dialog closes.
    bool OnStart();
    // The calculator button: an OK'd result goes into the correction field and the preview
    // is built once; a cancel changes nothing.
    void OnCalculate();
    // The folder button: a picked folder replaces the directory and the preview is built
    // once; a cancel changes nothing.
    void OnBrowse();

    // true reads the job's settings into the controls, false writes them from the controls.
    virtual void LoadSaveSettings(bool bLoad) = 0;
    // Removes all rows and columns of the list and sets the job's three columns.
    void InitFileList();
    // One pass: the preview (true) or the job (false), which asks first and reports after.
    // Returns true when the pass went through to its end; false when it stopped before the
    // scan (no directory, No at the confirmation) or the job ended early at a file.
    bool ProcessFiles(bool bPreview);

    // The correction in seconds: read from its field at every pass, set by the calculator,
    // 0 at opening.
    int32_t m_nKorrekturzeit = 0;
    // The settings could be read when the dialog opened; otherwise Start saves nothing.
    bool m_bSettingsLoaded = true;

protected:
    // How one pass of the job went, for the boxes after it.
    struct PassResult {
        ScanOutcome scan;
        bool bStopped = false;         // the run ended early at a file
        std::u16string strStopReason;  // and why, for the stop box
        std::u16string strDone;        // the run's result message
    };

    virtual bool IsRenameJob() const = 0;
    virtual std::array<std::u16string_view, 3> Columns() const = 0;
    // The confirmation's text for a directory.
    virtual std::u16string Confirmation(std::u16string_view dir) const = 0;
    // Before the settings are loaded at opening.
    virtual void FillControls() {}
    // At the start of every pass, before anything is checked.
    virtual void PassStarting() {}
    // Runs the job on dir: sets the count line after the scan and, in a preview, adds the
    // rows (between BeginRows and EndRows, which the caller brackets).
    virtual PassResult RunPass(std::u16string_view dir, JobMode mode) = 0;

    // The count line for a scan of nFiles records.
    void ShowCount(size_t nFiles);
    // A box with OK and the exclamation icon: every message that asks nothing.
    void Tell(std::u16string_view text);

    OsLayer& m_os;
    JobDialogView& m_view;

    // The directory the job works on: the directory field's text, with a leading "~" as the
    // home directory.
    std::u16string Directory() const;

private:
    // A directory opened but not listed to its end: a preview says so after the count, a
    // run in a box before its result.
    void ReportIncompleteListing(std::u16string_view dir, const ScanOutcome& scan, bool bPreview);
};
