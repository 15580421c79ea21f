// The flow both job dialogs share.
#include "dialogs/JobDialogLogic.h"

#include "codec/Utf16.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "platform/OsLayer.h"

namespace {
// After the count in the count line of a preview whose listing broke off.
constexpr std::u16string_view kIncomplete = u" – nicht vollständig gelesen: ";
}  // namespace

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

void JobDialogLogic::OnInit()
{
    // The pattern box is filled first, so the stored pattern selects one of its entries.
    FillControls();
    // Values that could not be read show as the defaults; saving those later, when the file
    // can be read again, would overwrite what the user had stored. So nothing is saved then.
    m_bSettingsLoaded = IsProfileReadable(m_os);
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
    InitFileList();
    m_view.SetControlText(JobControl::countLine, u"");

    const std::u16string dir = Directory();
    if (dir.empty()) {
        if (!bPreview)
            Tell(LoadStringText(IDS_KEIN_VERZEICHNIS));
        return false;
    }
    if (!bPreview) {
        const JobMessage question{DisplayText(Confirmation(dir)), MessageButtons::yesNo,
                                  MessageIcon::question, true};
        if (m_view.ShowMessage(question) != MessageAnswer::yes)
            return false;
    }

    m_nKorrekturzeit = ParseCorrection(m_view.ControlText(JobControl::correction));

    m_view.BeginRows();
    const PassResult result = RunPass(dir, bPreview ? JobMode::preview : JobMode::run);
    m_view.EndRows();
    ReportIncompleteListing(dir, result.scan, bPreview);
    if (bPreview)
        return true;

    if (result.bStopped) {
        // The files before this one keep what the run did; no result message follows, and
        // the dialog stays open with the count of this run and an empty list.
        m_view.ShowMessage(
            {DisplayText(result.strStopReason), MessageButtons::ok, MessageIcon::stop, false});
        return false;
    }
    Tell(result.strDone);
    return true;
}

void JobDialogLogic::ShowCount(size_t nFiles)
{
    m_view.SetControlText(JobControl::countLine, FormatText(LoadStringText(IDS_DATEIEN_GEFUNDEN),
                                                            {static_cast<int64_t>(nFiles)}));
}

void JobDialogLogic::Tell(std::u16string_view text)
{
    m_view.ShowMessage({DisplayText(text), MessageButtons::ok, MessageIcon::exclamation, false});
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
                        MessageIcon::stop, false});
}
