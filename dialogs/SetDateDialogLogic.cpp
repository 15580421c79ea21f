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

// Hands the job's report to the pass's output: the count and the preview rows.
class PassSink : public SetDateSink {
public:
    explicit PassSink(JobDialogLogic::PassOutput& out) : m_out(out) {}

    bool GoOn(size_t nRecord, const RescureData& record) override
    {
        return m_out.GoOn(nRecord, record);
    }
    void OnScanned(size_t nFiles) override { m_out.Count(nFiles); }
    void OnPreviewRow(const RescureData& record, std::u16string_view strDate, bool bOk) override
    {
        m_out.Row(DisplayText(record.m_strName), strDate, bOk ? u"Ok" : u"Fehler");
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
    return [dir = std::move(dir), nKorrekturzeit = m_nKorrekturzeit, mode](OsLayer& os,
                                                                           PassOutput& out) {
        PassSink sink(out);
        const SetDateResult result = ProcessSetDateJob(os, dir, nKorrekturzeit, mode, sink);
        PassResult pass;
        pass.scan = result.scan;
        pass.bStopped = result.bStopped;
        pass.strStopReason = result.strStopReason;
        pass.strDone = FormatText(
            LoadStringText(IDS_FERTIG_DATUM),
            {static_cast<int64_t>(result.nChanged), static_cast<int64_t>(result.nErrors)});
        return pass;
    };
}
