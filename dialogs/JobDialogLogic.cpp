// The flow both job dialogs share.
#include "dialogs/JobDialogLogic.h"

#include <chrono>
#include <memory>

#include "codec/Utf16.h"
#include "core/Journal.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "dialogs/ListingCache.h"
#include "dialogs/UndoLogic.h"
#include "platform/OsLayer.h"

namespace {
// After the count in the count line of a preview whose listing broke off.
constexpr std::u16string_view kIncomplete = u" – nicht vollständig gelesen: ";
// The line under the result of a run stopped with "Abbrechen".
constexpr std::u16string_view kRunStoppedFormat =
    u"Abgebrochen: %d weitere Dateien blieben, wie sie sind.";
}  // namespace

// A preview's count and rows as the build left them, shown in one go when it is done.
struct JobDialogLogic::PreviewBuffer : PassOutput {
    PreviewBuffer(std::shared_ptr<std::atomic<bool>> pAbandon,
                  std::unique_ptr<JobDialogView::RowBatch> pRows)
        : m_pAbandon(std::move(pAbandon)), m_pRows(std::move(pRows))
    {
    }
    void Count(size_t nFiles) override
    {
        m_nFiles = nFiles;
        m_bCounted = true;
    }
    void Row(std::u16string_view strColumn1, std::u16string_view strColumn2,
             std::u16string_view strColumn3) override
    {
        m_pRows->Add(strColumn1, strColumn2, strColumn3);
    }
    MessageAnswer Show(const JobMessage&) override { return MessageAnswer::ok; }
    bool GoOn(size_t, const RescureData&) override { return !*m_pAbandon; }

    std::shared_ptr<std::atomic<bool>> m_pAbandon;
    size_t m_nFiles = 0;
    bool m_bCounted = false;
    std::unique_ptr<JobDialogView::RowBatch> m_pRows;
    PassResult m_result;
};

std::u16string JobDialogLogic::Directory() const
{
    std::u16string dir = m_view.ControlText(JobControl::directory);
    // "~" alone or before a separator is the home directory, as in every file dialog;
    // "~name" and a "~" further on are names like any other.
    if (dir.empty() || dir[0] != u'~' || (dir.size() > 1 && dir[1] != u'/' && dir[1] != u'\\'))
        return dir;
    std::optional<std::u16string> home = m_os.GetEnvironmentVariable(u"HOME");
    if (!home || home->empty())
        home = m_os.GetEnvironmentVariable(u"USERPROFILE");
    if (!home || home->empty())
        return dir;
    if (dir.size() > 1 && (home->back() == u'/' || home->back() == u'\\'))
        home->pop_back();
    return *home + dir.substr(1);
}

JobDialogLogic::JobDialogLogic(OsLayer& os, JobDialogView& view) : m_os(os), m_view(view) {}

JobDialogLogic::~JobDialogLogic()
{
    AbandonPreview();
}

void JobDialogLogic::AbandonPreview()
{
    if (m_pAbandon)
        *m_pAbandon = true;
    m_pAbandon.reset();
}

void JobDialogLogic::OnFolderChanged()
{
    m_pListing.reset();
    // A run changes the folder itself; it lists afresh anyway, and its list stays empty.
    if (!m_bRunning)
        ProcessFiles(true);
}

void JobDialogLogic::OnInit()
{
    // The pattern box is filled first, so the stored pattern selects one of its entries.
    FillControls();
    // Values that could not be read show as the defaults; saving those later, when the file
    // can be read again, would overwrite what the user had stored. So nothing is saved then.
    m_bSettingsLoaded = IsProfileReadable(m_os);
    // The folder is listed afresh every time the dialog opens.
    m_pListing.reset();
    LoadSaveSettings(true);
    InitFileList();
    // The correction starts at 0 every time and is never stored.
    m_nKorrekturzeit = 0;
    m_view.SetControlText(JobControl::correction, u"0");
    ProcessFiles(true);
}

void JobDialogLogic::OnChanged()
{
    ProcessFiles(true);
}

bool JobDialogLogic::OnStart()
{
    if (m_bSettingsLoaded)
        LoadSaveSettings(false);
    return ProcessFiles(false);
}

void JobDialogLogic::OnCalculate()
{
    const std::optional<int32_t> result = m_view.RunCalculator(IsRenameJob());
    if (!result)
        return;
    m_nKorrekturzeit = *result;
    m_view.SetControlText(JobControl::correction, DecimalText(m_nKorrekturzeit));
    ProcessFiles(true);
}

void JobDialogLogic::OnBrowse()
{
    const std::optional<std::u16string> picked = m_view.PickFolder(Directory());
    // An empty answer is no folder.
    if (!picked || picked->empty())
        return;
    m_view.SetControlText(JobControl::directory, *picked);
    ProcessFiles(true);
}

void JobDialogLogic::InitFileList()
{
    m_view.SetColumns(Columns());
}

bool JobDialogLogic::ProcessFiles(bool bPreview)
{
    PassStarting();
    // Whatever a build still running would show is no longer what the fields say.
    AbandonPreview();
    InitFileList();
    m_view.SetControlText(JobControl::countLine, u"");

    const std::u16string dir = Directory();
    if (dir.empty()) {
        // The directory text has changed: a folder typed again is listed afresh.
        m_pListing.reset();
        if (!bPreview)
            Tell(LoadStringText(IDS_KEIN_VERZEICHNIS));
        return false;
    }
    if (!bPreview) {
        const JobMessage question{DisplayText(Confirmation(dir)), MessageButtons::yesNo,
                                  MessageIcon::question, true, {}};
        if (m_view.ShowMessage(question) != MessageAnswer::yes)
            return false;
    }

    m_nKorrekturzeit = ParseCorrection(m_view.ControlText(JobControl::correction));
    if (bPreview) {
        StartPreview(dir);
        return true;
    }

    // A run is journalled, so that it can be taken back.
    std::unique_ptr<RunJournal> journal =
        StartRunJournal(m_os, IsRenameJob() ? JournalJob::rename : JournalJob::setDate, dir);
    m_pRunJournal = journal.get();
    // The run lists the folder as it is now, whatever the preview listed, and the next
    // preview lists it afresh too.
    m_pListing.reset();
    class ViewOutput : public PassOutput {
    public:
        explicit ViewOutput(JobDialogLogic& logic) : m_logic(logic) {}
        ~ViewOutput() override
        {
            if (m_bProgressShown)
                m_logic.m_view.EndProgress();
        }
        void Count(size_t nFiles) override
        {
            m_nFiles = nFiles;
            m_logic.ShowCount(nFiles);
        }
        void Row(std::u16string_view strColumn1, std::u16string_view strColumn2,
                 std::u16string_view strColumn3) override
        {
            m_logic.m_view.AddRow(strColumn1, strColumn2, strColumn3);
        }
        MessageAnswer Show(const JobMessage& message) override
        {
            return m_logic.m_view.ShowMessage(message);
        }
        bool GoOn(size_t nRecord, const RescureData& record) override
        {
            // A run that ends within half a second shows no progress window at all.
            if (!m_bProgressShown) {
                if (std::chrono::steady_clock::now() - m_start < kProgressAfter)
                    return true;
                m_bProgressShown = true;
            }
            if (m_logic.m_view.ReportProgress(nRecord, m_nFiles, DisplayText(record.m_strName)))
                return true;
            m_nNotDone = m_nFiles - nRecord;
            return false;
        }
        // The files the user's "Abbrechen" left before the run came to them.
        size_t NotDone() const { return m_nNotDone; }

    private:
        JobDialogLogic& m_logic;
        const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
        size_t m_nFiles = 0;
        size_t m_nNotDone = 0;
        bool m_bProgressShown = false;
    };
    m_view.BeginRows();
    m_bRunning = true;
    PassResult result;
    size_t nNotDone = 0;
    {
        ViewOutput output(*this);
        result = MakePass(dir, JobMode::run)(m_os, output);
        nNotDone = output.NotDone();
    }
    // A run the user stopped says so under its counts, which hold what it did.
    if (nNotDone > 0) {
        if (!result.strDone.empty() && result.strDone.back() != u'\n')
            result.strDone += u'\n';
        result.strDone += FormatText(kRunStoppedFormat, {static_cast<int64_t>(nNotDone)});
    }
    m_bRunning = false;
    m_view.EndRows();
    m_pRunJournal = nullptr;
    if (journal)
        journal->Finish();
    ReportIncompleteListing(dir, result.scan, bPreview);

    if (result.bStopped) {
        // The files before this one keep what the run did; no result message follows, and
        // the dialog stays open with the count of this run and an empty list.
        if (!result.strStopReason.empty())
            TellRunResult({DisplayText(result.strStopReason), MessageButtons::ok,
                           MessageIcon::stop, false, {}},
                          journal.get());
        return false;
    }
    TellRunResult(
        {DisplayText(result.strDone), MessageButtons::ok, MessageIcon::exclamation, false, {}},
        journal.get());
    return true;
}

void JobDialogLogic::TellRunResult(const JobMessage& message, const RunJournal* pJournal)
{
    JobMessage box = message;
    if (pJournal && pJournal->RunNumber() != 0)
        box.strExtraButton = kUndoButton;
    if (m_view.ShowMessage(box) == MessageAnswer::extra && pJournal) {
        const UndoProgress progress{
            [this](size_t nDone, size_t nAll, std::u16string_view strCurrent) {
                return m_view.ReportProgress(nDone, nAll, strCurrent);
            },
            [this] { m_view.EndProgress(); }};
        Tell(UndoJournalFile(m_os, pJournal->Path(), progress));
    }
}

void JobDialogLogic::StartPreview(const std::u16string& dir)
{
    if (!m_pListing || m_pListing->Directory() != dir) {
        m_pListing = std::make_shared<ListingCache>(m_os, dir);
        m_view.WatchDirectory(dir);
    }
    auto pAbandon = std::make_shared<std::atomic<bool>>(false);
    m_pAbandon = pAbandon;
    auto pBuffer = std::make_shared<PreviewBuffer>(pAbandon, m_view.NewRows());
    auto build = [pass = MakePass(dir, JobMode::preview), pListing = m_pListing, pBuffer]() {
        // Builds waiting behind a running one may be abandoned before they begin.
        if (!*pBuffer->m_pAbandon)
            pBuffer->m_result = pass(*pListing, *pBuffer);
    };
    auto show = [this, pBuffer, dir]() {
        // A newer pass has begun since: these rows are not what the fields say.
        if (*pBuffer->m_pAbandon)
            return;
        m_pAbandon.reset();
        ShowPreview(dir, *pBuffer);
    };
    m_view.RunInBackground(std::move(build), std::move(show));
}

void JobDialogLogic::ShowPreview(const std::u16string& dir, PreviewBuffer& preview)
{
    if (preview.m_bCounted)
        ShowCount(preview.m_nFiles);
    m_view.BeginRows();
    m_view.AddRows(std::move(preview.m_pRows));
    m_view.EndRows();
    ReportIncompleteListing(dir, preview.m_result.scan, true);
}

void JobDialogLogic::ShowCount(size_t nFiles)
{
    m_view.SetControlText(JobControl::countLine, FormatText(LoadStringText(IDS_DATEIEN_GEFUNDEN),
                                                            {static_cast<int64_t>(nFiles)}));
}

void JobDialogLogic::Tell(std::u16string_view text)
{
    m_view.ShowMessage({DisplayText(text), MessageButtons::ok, MessageIcon::exclamation, false, {}});
}

void JobDialogLogic::ReportIncompleteListing(std::u16string_view dir, const ScanOutcome& scan,
                                             bool bPreview)
{
    if (!scan.bOpened || !scan.error.Failed())
        return;
    if (bPreview) {
        m_view.SetControlText(JobControl::countLine, m_view.ControlText(JobControl::countLine) +
                                                         std::u16string(kIncomplete) +
                                                         scan.error.strText);
        return;
    }
    m_view.ShowMessage({DisplayText(IncompleteListingMessage(dir, scan.error)), MessageButtons::ok,
                        MessageIcon::stop, false, {}});
}
