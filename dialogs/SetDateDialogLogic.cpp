// The set-date dialog's logic.
#include "dialogs/SetDateDialogLogic.h"

#include "codec/Utf16.h"
#include "core/Profile.h"
#include "core/SetDateJob.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"

namespace {

constexpr char16_t kSection[] = u"Tagwandel";
constexpr char16_t kKeyVerz[] = u"Verz";

// Below the reason in the box at a file that ends the run.
constexpr std::u16string_view kStopNote =
    u"\n\nDer Lauf endet bei dieser Datei; die Dateien davor haben ihr neues Datum. "
    u"„Keine weiteren Fehlermeldungen in diesem Lauf“ setzt ihn fort und zählt solche "
    u"Dateien unter Fehler.";

// Hands the job's report to the pass's output: the count and the preview rows; asks at a
// file that would end the run.
class PassSink : public SetDateSink {
public:
    explicit PassSink(JobDialogLogic::PassOutput& out) : m_out(out) {}

    bool GoOn(size_t nRecord, const RescureData& record) override
    {
        return m_out.GoOn(nRecord, record);
    }
    void OnScanned(size_t nFiles) override { m_out.Count(nFiles); }
    void OnPreviewRow(const RescureData& record, std::u16string_view strDate, SetDateStatus status,
                      std::u16string_view strReason) override
    {
        m_out.Row(DisplayText(record.m_strName), strDate, SetDateStatusText(status, strReason));
    }
    // The run waits here until the box is closed: OK ends it at this file, the second
    // button lets it go on, counting this file and every later one that would end it under
    // Fehler without another box.
    bool OnStop(const RescureData&, const std::u16string& strReason) override
    {
        const JobMessage box{DisplayText(strReason) + std::u16string(kStopNote), MessageButtons::ok,
                             MessageIcon::stop, false, std::u16string(kNoMoreMessages)};
        return m_out.Show(box) == MessageAnswer::extra;
    }

private:
    JobDialogLogic::PassOutput& m_out;
};

}  // namespace

void SetDateDialogLogic::LoadSaveSettings(bool bLoad)
{
    if (bLoad)
        m_view.SetControlText(JobControl::directory, GetProfileString(m_os, kSection, kKeyVerz));
    else
        WriteProfileString(m_os, kSection, kKeyVerz, m_view.ControlText(JobControl::directory));
}

std::array<std::u16string_view, 3> SetDateDialogLogic::Columns() const
{
    return {u"Dateiname", u"gebildetes Änderungsdatum", u"Status"};
}

std::u16string SetDateDialogLogic::Confirmation(std::u16string_view dir) const
{
    return FormatText(LoadStringText(IDS_FRAGE_DATUM), {dir});
}

JobDialogLogic::Pass SetDateDialogLogic::MakePass(std::u16string dir, JobMode mode)
{
    return [dir = std::move(dir), nKorrekturzeit = m_nKorrekturzeit, mode,
            pJournal = mode == JobMode::run ? m_pRunJournal : nullptr](OsLayer& os,
                                                                       PassOutput& out) {
        PassSink sink(out);
        const SetDateResult result =
            ProcessSetDateJob(os, dir, nKorrekturzeit, mode, sink, pJournal);
        PassResult pass;
        pass.scan = result.scan;
        pass.bStopped = result.bStopped;  // its box has been shown by the sink
        pass.strDone = FormatText(
            LoadStringText(IDS_FERTIG_DATUM),
            {static_cast<int64_t>(result.nChanged), static_cast<int64_t>(result.nErrors)});
        return pass;
    };
}
