// The Qt job dialogs' controls for the dialog logic.
#include "qt/QtJobDialogView.h"

#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>

#include "qt/DirectoryEdit.h"
#include "qt/DlgKorrekturzeit.h"
#include "qt/MessageBox.h"
#include "qt/NeuListCtrl.h"
#include "qt/ProgressBox.h"

namespace {
bool g_bBackgroundPreviews = false;
// Changes on disk come in bursts (a copy of many files): the preview is built again once
// they have paused this long.
constexpr int kFolderSettleMs = 300;
// A build that takes longer than this shows the list's note that the preview is being made.
constexpr int kBusyNoteAfterMs = 150;
const QString kBusyNote = QStringLiteral("Vorschau wird erstellt …");
}  // namespace

QtJobDialogView::QtJobDialogView(QWidget* pOwner)
    : m_pOwner(pOwner),
      m_pReceiver(std::make_unique<QObject>()),
      m_pPool(std::make_unique<QThreadPool>())
{
    m_pPool->setMaxThreadCount(1);
}

QtJobDialogView::~QtJobDialogView()
{
    m_pPool->waitForDone();
#ifdef Q_OS_LINUX
    if (m_nAttribFd >= 0)
        close(m_nAttribFd);
#endif
}

void QtJobDialogView::SetBackgroundPreviews(bool bOn)
{
    g_bBackgroundPreviews = bOn;
}

bool QtJobDialogView::BackgroundPreviews()
{
    return g_bBackgroundPreviews;
}

void QtJobDialogView::RunInBackground(std::function<void()> work, std::function<void()> done)
{
    if (!g_bBackgroundPreviews) {
        work();
        done();
        return;
    }
    // The work done away from the window is the preview's build: until it is handed back,
    // the emptied list says that the preview is being made.
    if (!m_pBusyTimer) {
        m_pBusyTimer = new QTimer(m_pReceiver.get());
        m_pBusyTimer->setSingleShot(true);
        m_pBusyTimer->setInterval(kBusyNoteAfterMs);
        QObject::connect(m_pBusyTimer, &QTimer::timeout, m_pReceiver.get(), [this]() {
            if (m_nBuildsPending > 0 && m_controls.pList)
                m_controls.pList->SetBusyText(kBusyNote);
        });
    }
    if (m_nBuildsPending++ == 0)
        m_pBusyTimer->start();
    auto handBack = [this, done = std::move(done)]() mutable {
        if (--m_nBuildsPending == 0) {
            m_pBusyTimer->stop();
            if (m_controls.pList)
                m_controls.pList->SetBusyText({});
        }
        done();
        // What done holds may be a build's rows (an abandoned build's are not shown): a
        // hundred thousand of them take a while to free, so not on the window's thread.
        QThreadPool::globalInstance()->start(
            [done = std::move(done)]() mutable { done = nullptr; });
    };
    QObject* pReceiver = m_pReceiver.get();
    m_pPool->start([work = std::move(work), handBack = std::move(handBack), pReceiver]() mutable {
        work();
        // The receiver outlives every build: the view waits for the pool before it goes.
        QMetaObject::invokeMethod(pReceiver, std::move(handBack), Qt::QueuedConnection);
    });
}

void QtJobDialogView::WatchDirectory(std::u16string_view dir)
{
    if (!g_bBackgroundPreviews)
        return;
    if (!m_pWatcher) {
        m_pWatcher = new QFileSystemWatcher(m_pReceiver.get());
        m_pFolderTimer = new QTimer(m_pReceiver.get());
        m_pFolderTimer->setSingleShot(true);
        m_pFolderTimer->setInterval(kFolderSettleMs);
        QObject::connect(m_pWatcher, &QFileSystemWatcher::directoryChanged, m_pFolderTimer,
                         qOverload<>(&QTimer::start));
        QObject::connect(m_pFolderTimer, &QTimer::timeout, m_pReceiver.get(), [this]() {
            if (m_onFolderChanged)
                m_onFolderChanged();
        });
    }
    const QStringList watched = m_pWatcher->directories();
    if (!watched.isEmpty())
        m_pWatcher->removePaths(watched);
    m_pFolderTimer->stop();
    const QString strDir = ToQString(dir);
    if (!strDir.isEmpty() && QDir(strDir).exists())
        m_pWatcher->addPath(strDir);
    WatchFileChanges(strDir);
}

void QtJobDialogView::WatchFileChanges(const QString& strDir)
{
#ifdef Q_OS_LINUX
    // A new modification time: touch sets both times, which the system reports as a change
    // of attributes, a time set alone (touch -m, this program's set-date run, which leaves
    // the access time) as a modification. A file written anew in place is closed after
    // writing.
    constexpr uint32_t kFileChanges = IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE;
    if (m_nAttribFd < 0) {
        m_nAttribFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_nAttribFd < 0)
            return;  // no watch left for this user: changes in place go unseen
        m_pAttribNotifier =
            new QSocketNotifier(m_nAttribFd, QSocketNotifier::Read, m_pReceiver.get());
        QObject::connect(m_pAttribNotifier, &QSocketNotifier::activated, m_pFolderTimer, [this]() {
            // Which file changed does not matter: the folder is listed afresh once things
            // settle. The end of a watch (IN_IGNORED) is no change: when every listing ended
            // the folder's watch and set it again, and that end counted as a change, each
            // listing started the next, three a second for as long as the dialog stayed open,
            // each clearing the list's selection and scrolling it back to the top.
            alignas(inotify_event) char buffer[16384];
            bool bChanged = false;
            ssize_t nRead;
            while ((nRead = read(m_nAttribFd, buffer, sizeof buffer)) > 0) {
                for (ssize_t nAt = 0; nAt + static_cast<ssize_t>(sizeof(inotify_event)) <= nRead;) {
                    inotify_event event;
                    std::memcpy(&event, buffer + nAt, sizeof event);
                    if (event.mask & (kFileChanges | IN_Q_OVERFLOW))
                        bChanged = true;
                    nAt += static_cast<ssize_t>(sizeof event + event.len);
                }
            }
            if (bChanged)
                m_pFolderTimer->start();
        });
    }
    // The folder of the last listing keeps its watch (asked again, the system answers with
    // the same one); only the watch of another folder is ended.
    const int nOldWatch = m_nAttribWatch;
    m_nAttribWatch = strDir.isEmpty()
                         ? -1
                         : inotify_add_watch(m_nAttribFd, QFile::encodeName(strDir).constData(),
                                             kFileChanges | IN_ONLYDIR);
    if (nOldWatch >= 0 && nOldWatch != m_nAttribWatch)
        inotify_rm_watch(m_nAttribFd, nOldWatch);
#else
    (void)strDir;
#endif
}

bool QtJobDialogView::ReportProgress(size_t nDone, size_t nAll, std::u16string_view strCurrent)
{
    if (!m_pProgress)
        m_pProgress = std::make_unique<CProgressBox>(m_pOwner, nAll);
    return m_pProgress->Update(nDone, nAll, strCurrent);
}

void QtJobDialogView::EndProgress()
{
    m_pProgress.reset();
}

std::u16string QtJobDialogView::ControlText(JobControl control) const
{
    switch (control) {
        case JobControl::directory:
            return FromQString(m_controls.pDirectory->text());
        case JobControl::pattern:
            return FromQString(m_controls.pPattern->currentText());
        case JobControl::postFix:
            return FromQString(m_controls.pPostFix->text());
        case JobControl::countLine:
            return FromQString(m_controls.pCountLine->text());
        case JobControl::correction:
            return FromQString(m_controls.pCorrection->text());
        case JobControl::withName:
            break;
    }
    return {};
}

void QtJobDialogView::SetControlText(JobControl control, std::u16string_view text)
{
    // Blocked, so the dialog does not take the logic's own text for the user's change.
    const QString strText = ToQString(text);
    switch (control) {
        case JobControl::directory: {
            const QSignalBlocker block(m_controls.pDirectory);
            m_controls.pDirectory->setText(strText);
            break;
        }
        case JobControl::pattern: {
            const QSignalBlocker block(m_controls.pPattern);
            m_controls.pPattern->setEditText(strText);
            break;
        }
        case JobControl::postFix: {
            const QSignalBlocker block(m_controls.pPostFix);
            m_controls.pPostFix->setText(strText);
            break;
        }
        case JobControl::countLine:
            m_controls.pCountLine->setText(strText);
            break;
        case JobControl::correction: {
            const QSignalBlocker block(m_controls.pCorrection);
            m_controls.pCorrection->setText(strText);
            break;
        }
        case JobControl::withName:
            break;
    }
}

bool QtJobDialogView::IsChecked(JobControl control) const
{
    return control == JobControl::withName && m_controls.pWithName->isChecked();
}

void QtJobDialogView::SetChecked(JobControl control, bool bChecked)
{
    // Only a click reports a change; setting the state reports none.
    if (control == JobControl::withName)
        m_controls.pWithName->setChecked(bChecked);
}

void QtJobDialogView::SetEntries(JobControl control, const std::vector<std::u16string>& entries)
{
    if (control != JobControl::pattern)
        return;
    const QSignalBlocker block(m_controls.pPattern);
    m_controls.pPattern->clear();
    for (const std::u16string& strEntry : entries)
        m_controls.pPattern->addItem(ToQString(strEntry));
    m_controls.pPattern->setCurrentIndex(0);
}

void QtJobDialogView::SelectEntry(JobControl control, int nIndex)
{
    if (control != JobControl::pattern)
        return;
    const QSignalBlocker block(m_controls.pPattern);
    m_controls.pPattern->setCurrentIndex(nIndex);
}

int QtJobDialogView::SelectedEntry(JobControl control) const
{
    return control == JobControl::pattern ? m_controls.pPattern->currentIndex() : -1;
}

void QtJobDialogView::SetColumns(const std::array<std::u16string_view, 3>& headers)
{
    m_controls.pList->ClearAll();
    m_controls.pList->SetColumns(
        {ToQString(headers[0]), ToQString(headers[1]), ToQString(headers[2])});
}

void QtJobDialogView::BeginRows()
{
    m_controls.pList->BeginFill();
}

void QtJobDialogView::AddRow(std::u16string_view strColumn1, std::u16string_view strColumn2,
                             std::u16string_view strColumn3)
{
    m_controls.pList->AddRow({ToQString(strColumn1), ToQString(strColumn2), ToQString(strColumn3)});
}

namespace {
// Rows made into the list's own texts where they are built, and measured there with the
// list's measure, so that the window's thread only takes them over.
struct QtRows : JobDialogView::RowBatch {
    explicit QtRows(std::shared_ptr<const NeuListWidths> pWidths) : rows(std::move(pWidths)) {}
    void Add(std::u16string_view strColumn1, std::u16string_view strColumn2,
             std::u16string_view strColumn3) override
    {
        rows.Add({ToQString(strColumn1), ToQString(strColumn2), ToQString(strColumn3)});
    }
    NeuListRows rows;
};
}  // namespace

std::unique_ptr<JobDialogView::RowBatch> QtJobDialogView::NewRows()
{
    return std::make_unique<QtRows>(m_controls.pList->Widths());
}

void QtJobDialogView::AddRows(std::unique_ptr<RowBatch> rows)
{
    m_controls.pList->AddMeasuredRows(std::move(static_cast<QtRows&>(*rows).rows));
}

void QtJobDialogView::EndRows()
{
    m_controls.pList->EndFill();
}

MessageAnswer QtJobDialogView::ShowMessage(const JobMessage& message)
{
    return ShowJobMessage(m_pOwner, message);
}

MessageAnswer ShowJobMessage(QWidget* pOwner, const JobMessage& message)
{
    unsigned nType = message.buttons == MessageButtons::yesNo ? MB_YESNO : MB_OK;
    switch (message.icon) {
        case MessageIcon::exclamation:
            nType |= MB_ICONEXCLAMATION;
            break;
        case MessageIcon::question:
            nType |= MB_ICONQUESTION;
            break;
        case MessageIcon::stop:
            nType |= MB_ICONSTOP;
            break;
    }
    if (message.bDefaultNo)
        nType |= MB_DEFBUTTON2;
    switch (AfxMessageBox(pOwner, ToQString(message.strText), nType,
                          ToQString(message.strExtraButton))) {
        case IDEXTRA:
            return MessageAnswer::extra;
        case IDYES:
            return MessageAnswer::yes;
        case IDNO:
            return MessageAnswer::no;
        default:
            return MessageAnswer::ok;
    }
}

std::optional<int32_t> QtJobDialogView::RunCalculator(bool bRenameJob)
{
    CDlgKorrekturzeit dlg(m_pOwner);
    dlg.m_bRenameMode = bRenameJob;
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    return dlg.m_nKorrekturzeit;
}

std::optional<std::u16string> QtJobDialogView::PickFolder(std::u16string_view strStart)
{
    const QString strPicked = m_controls.pDirectory->PickFolder(ToQString(strStart));
    if (strPicked.isEmpty())
        return std::nullopt;
    return FromQString(strPicked);
}
