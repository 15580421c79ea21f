// A job dialog's controls as the shared dialog logic sees them, for both Qt job dialogs.
#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QtGlobal>

#include "dialogs/JobDialogView.h"

class CNeuListCtrl;
class DirectoryEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QFileSystemWatcher;
class QObject;
class CProgressBox;
class QSocketNotifier;
class QThreadPool;
class QTimer;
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
    explicit QtJobDialogView(QWidget* pOwner);
    // Waits for a preview build still running (it has been abandoned by then).
    ~QtJobDialogView() override;

    // The program builds its previews on a thread of their own and watches the folder; off,
    // as in the tests of the dialogs' steps, a preview is built at once where it is asked
    // for and nothing is watched.
    static void SetBackgroundPreviews(bool bOn);
    static bool BackgroundPreviews();

    Controls m_controls;
    // Called after another program changed the watched folder (once for a burst of changes).
    std::function<void()> m_onFolderChanged;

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

private:
    void WatchFileChanges(const QString& strDir);

    QWidget* m_pOwner;
    // Receives the finished builds on the window's thread; gone with the view.
    std::unique_ptr<QObject> m_pReceiver;
    // One build at a time: an abandoned one ends at its next file.
    std::unique_ptr<QThreadPool> m_pPool;
    // Builds started and not yet handed back; while there are any, the list says so (after
    // a moment, so a quick build does not make it flicker).
    int m_nBuildsPending = 0;
    QTimer* m_pBusyTimer = nullptr;
    QFileSystemWatcher* m_pWatcher = nullptr;
    QTimer* m_pFolderTimer = nullptr;
    // The directory watcher above tells of entries added, removed or renamed only; a file
    // re-dated or written anew in place is told by a watch of our own (Linux: inotify).
    int m_nAttribFd = -1;
    int m_nAttribWatch = -1;
    QSocketNotifier* m_pAttribNotifier = nullptr;
    // A lasting run's progress window.
    std::unique_ptr<CProgressBox> m_pProgress;
};
