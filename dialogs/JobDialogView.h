// What a job dialog's window offers the dialog logic: its controls' texts and states, the
// list, message boxes, the calculator and the folder picker. Each toolkit implements it once
// per job dialog and reports the user's actions to the logic; the logic decides the rest.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A run or an undo that lasts longer shows its progress.
inline constexpr std::chrono::milliseconds kProgressAfter(500);

// The controls the logic reads or sets. A dialog has only those its job uses: the rename
// dialog all of them, the set-date dialog the directory, the count line and the correction.
enum class JobControl {
    directory,   // the directory field
    pattern,     // the pattern box: an editable box of the six patterns
    withName,    // the check box "with the old file name"
    postFix,     // the fixed-text field
    countLine,   // the count line above the list
    correction,  // the correction field, in seconds
};

enum class MessageButtons { ok, yesNo };
enum class MessageIcon { exclamation, question, stop };
// extra: the OK box's second button, whose text the message gives.
enum class MessageAnswer { ok, yes, no, extra };

// A modal box with the program's name as caption, owned by the dialog.
struct JobMessage {
    std::u16string strText;  // ready to show: undecodable bytes already replaced
    MessageButtons buttons = MessageButtons::ok;
    MessageIcon icon = MessageIcon::exclamation;
    // Yes/No only: No is the default button, so Enter does not confirm.
    bool bDefaultNo = false;
    // OK boxes only: a second button beside OK with this text (for example "Rückgängig
    // machen"); empty for none. OK stays the default button and Escape answers OK.
    std::u16string strExtraButton;

    bool operator==(const JobMessage&) const = default;
};

// The view calls the logic back for what the user does: a changed text or a click on the
// check box (OnChanged), a picked pattern entry (OnPatternSelected), Start (OnStart, which
// says whether the dialog closes), the calculator button (OnCalculate) and the folder button
// (OnBrowse). It opens the dialog with OnInit, after its own styling.
class JobDialogView {
public:
    virtual ~JobDialogView() = default;

    // A field's text, the pattern box's field as shown (picked or typed), the count line's.
    virtual std::u16string ControlText(JobControl control) const = 0;
    // Sets a text. The view never reports a text the logic set as a change of the user's:
    // the logic rebuilds when it means to.
    virtual void SetControlText(JobControl control, std::u16string_view text) = 0;

    // The check box's state; setting it is no change of the user's either.
    virtual bool IsChecked(JobControl control) const = 0;
    virtual void SetChecked(JobControl control, bool bChecked) = 0;

    // The pattern box: replaces all entries and selects entry 0; selects an entry (its text
    // goes into the field); the selected entry, or -1. None of these is a change of the
    // user's.
    virtual void SetEntries(JobControl control, const std::vector<std::u16string>& entries) = 0;
    virtual void SelectEntry(JobControl control, int nIndex) = 0;
    virtual int SelectedEntry(JobControl control) const = 0;

    // The list: SetColumns removes all rows and columns and sets three left-aligned columns.
    // Rows come between BeginRows and EndRows, which may show them all at once; a folder
    // may give a hundred thousand.
    virtual void SetColumns(const std::array<std::u16string_view, 3>& headers) = 0;
    virtual void BeginRows() = 0;
    virtual void AddRow(std::u16string_view strColumn1, std::u16string_view strColumn2,
                        std::u16string_view strColumn3) = 0;
    virtual void EndRows() = 0;

    // A preview's rows made ready for the list away from the window: NewRows is called on
    // the window's thread, Add anywhere (one thread at a time), AddRows back on the window's
    // thread between BeginRows and EndRows. A view makes them into its own texts while they
    // are added, so the window only takes them over. The default keeps the texts and adds
    // them with AddRow; a view overrides both or neither, as AddRows takes only batches of
    // its own NewRows.
    class RowBatch {
    public:
        virtual ~RowBatch() = default;
        virtual void Add(std::u16string_view strColumn1, std::u16string_view strColumn2,
                         std::u16string_view strColumn3) = 0;
    };
    virtual std::unique_ptr<RowBatch> NewRows();
    virtual void AddRows(std::unique_ptr<RowBatch> rows);

    // Shows a modal box and returns the button pressed; closing a Yes/No box counts as No.
    virtual MessageAnswer ShowMessage(const JobMessage& message) = 0;
    // Runs the calculator modally over the dialog (its texts for the rename job or the
    // set-date job); its correction in seconds on OK, nothing on cancel.
    virtual std::optional<int32_t> RunCalculator(bool bRenameJob) = 0;
    // Opens the folder picker at strStart; the picked folder, nothing on cancel.
    virtual std::optional<std::u16string> PickFolder(std::u16string_view strStart) = 0;

    // Runs work where it does not hold up the window, when the toolkit can (work never
    // touches the view), then done on the window's own thread. A view that closes before
    // work ends drops done. The default runs both at once, one after the other.
    virtual void RunInBackground(std::function<void()> work, std::function<void()> done)
    {
        work();
        done();
    }
    // Watches dir for changes other programs make, instead of the directory watched before
    // (an empty text watches none), and calls the logic's OnFolderChanged after them. The
    // default watches nothing.
    virtual void WatchDirectory(std::u16string_view dir) { (void)dir; }

    // A run that lasts (kProgressAfter or more): nDone of nAll files are done and strCurrent (ready to show) is next.
    // The first call opens a progress window with "Abbrechen"; false once the user pressed
    // it, and the run then stops before that file. The default shows nothing, never stops.
    virtual bool ReportProgress(size_t nDone, size_t nAll, std::u16string_view strCurrent)
    {
        (void)nDone, (void)nAll, (void)strCurrent;
        return true;
    }
    // The run has ended: its progress window, if any, closes.
    virtual void EndProgress() {}

private:
    struct TextRows : RowBatch {
        void Add(std::u16string_view strColumn1, std::u16string_view strColumn2,
                 std::u16string_view strColumn3) override
        {
            rows.push_back({std::u16string(strColumn1), std::u16string(strColumn2),
                            std::u16string(strColumn3)});
        }
        std::vector<std::array<std::u16string, 3>> rows;
    };
};

inline std::unique_ptr<JobDialogView::RowBatch> JobDialogView::NewRows()
{
    return std::make_unique<TextRows>();
}

inline void JobDialogView::AddRows(std::unique_ptr<RowBatch> rows)
{
    // Only batches of its own NewRows come back here.
    for (const std::array<std::u16string, 3>& row : static_cast<TextRows&>(*rows).rows)
        AddRow(row[0], row[1], row[2]);
}
