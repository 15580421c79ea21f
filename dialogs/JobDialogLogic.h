// What both job dialogs do, whatever toolkit shows them: the order of their opening, the
// rebuild of the preview on every change, Start with its boxes, the calculator and the
// folder picker. RenameDialogLogic and SetDateDialogLogic add what their job differs in.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/JobMode.h"
#include "core/Scan.h"
#include "dialogs/JobDialogView.h"

class ListingCache;
class OsLayer;
class RunJournal;

// The second button of a failure box: the run goes on without showing more of them, and its
// result message counts the failures.
inline constexpr std::u16string_view kNoMoreMessages =
    u"Keine weiteren Fehlermeldungen in diesem Lauf";

class JobDialogLogic {
public:
    // The logic works on the files and the settings through os and shows everything in
    // view; both outlive it. Nothing is read or shown before OnInit.
    JobDialogLogic(OsLayer& os, JobDialogView& view);
    virtual ~JobDialogLogic();
    JobDialogLogic(const JobDialogLogic&) = delete;
    JobDialogLogic& operator=(const JobDialogLogic&) = delete;

    // The dialog opens: fills the controls from the settings, sets the correction to 0 and
    // builds the preview once (not once per filled control: a folder may hold many
    // thousands of files).
    void OnInit();
    // The user changed a text or the check box: the preview is built again, from the
    // folder's last listing when the directory is the same.
    void OnChanged();
    // Another program changed the folder: it is listed afresh and the preview built again.
    void OnFolderChanged();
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
    // scan (no directory, No at the confirmation) or the job ended early at a file. A run
    // lasting over half a second shows its progress; stopped there, it reports what it did
    // in its result message like a run that went to its end.
    //
    // The preview is built by the view's RunInBackground: the list and the count line are
    // emptied at once and filled when the build is done. A newer pass abandons a build
    // still running (it stops at its next file and its rows are never shown), so a burst of
    // changes shows only the last one's rows. A preview starts true whenever there is a
    // directory. The job itself always lists the folder afresh and runs on the fields as
    // they are when it is confirmed.
    bool ProcessFiles(bool bPreview);

    // The correction in seconds: read from its field at every pass, set by the calculator,
    // 0 at opening.
    int32_t m_nKorrekturzeit = 0;
    // The settings could be read when the dialog opened; otherwise Start saves nothing.
    bool m_bSettingsLoaded = true;

    // The parts of a pass, for the jobs' logic.
    // How one pass of the job went, for the boxes after it.
    struct PassResult {
        ScanOutcome scan;
        bool bStopped = false;  // the run ended early at a file
        // And why, for a stop box after the run; empty when the box was shown during it.
        std::u16string strStopReason;
        std::u16string strDone;  // the run's result message
    };

    // Where a pass reports: the view itself for a run, a buffer for a preview built away
    // from the window.
    class PassOutput {
    public:
        virtual ~PassOutput() = default;
        // After the scan: the number of records.
        virtual void Count(size_t nFiles) = 0;
        // A preview row.
        virtual void Row(std::u16string_view strColumn1, std::u16string_view strColumn2,
                         std::u16string_view strColumn3) = 0;
        // A run's box for one file; the run waits for the answer.
        virtual MessageAnswer Show(const JobMessage& message) = 0;
        // Asked before each file (its index in scan order): false ends the pass there.
        virtual bool GoOn(size_t nRecord, const RescureData& record) = 0;
    };
    // A pass with every value of the controls it needs already read, so that it can run on
    // another thread: it works on os and reports to out.
    using Pass = std::function<PassResult(OsLayer& os, PassOutput& out)>;

protected:
    virtual bool IsRenameJob() const = 0;
    virtual std::array<std::u16string_view, 3> Columns() const = 0;
    // The confirmation's text for a directory.
    virtual std::u16string Confirmation(std::u16string_view dir) const = 0;
    // Before the settings are loaded at opening.
    virtual void FillControls() {}
    // At the start of every pass, before anything is checked.
    virtual void PassStarting() {}
    // Reads the controls for a pass of the job on dir now; the pass reports the count
    // after the scan and, in a preview, the rows.
    virtual Pass MakePass(std::u16string dir, JobMode mode) = 0;

    // The count line for a scan of nFiles records.
    void ShowCount(size_t nFiles);
    // A box with OK and the exclamation icon: every message that asks nothing.
    void Tell(std::u16string_view text);
    // The box that ends a run; when the run has changed files it offers to take them back
    // ("Rückgängig machen" beside OK) and does so on that answer.
    void TellRunResult(const JobMessage& message, const RunJournal* pJournal);

    OsLayer& m_os;
    JobDialogView& m_view;
    // During a run: its journal, for RunPass to hand to the job; null in a preview and where
    // there is no journal folder.
    RunJournal* m_pRunJournal = nullptr;

    // The directory the job works on: the directory field's text, with a leading "~" as the
    // home directory.
    std::u16string Directory() const;

private:
    struct PreviewBuffer;

    // Builds the preview of dir with the view's RunInBackground and shows it when done.
    void StartPreview(const std::u16string& dir);
    void ShowPreview(const std::u16string& dir, PreviewBuffer& preview);
    // The preview being built, if any, is no longer wanted.
    void AbandonPreview();

    // The folder's last listing, for the previews of the same directory.
    std::shared_ptr<ListingCache> m_pListing;
    // Set when the preview being built is abandoned.
    std::shared_ptr<std::atomic<bool>> m_pAbandon;
    // A run is going on (its boxes may let the window's other events through).
    bool m_bRunning = false;

    // A directory opened but not listed to its end: a preview says so after the count, a
    // run in a box before its result.
    void ReportIncompleteListing(std::u16string_view dir, const ScanOutcome& scan, bool bPreview);
};
