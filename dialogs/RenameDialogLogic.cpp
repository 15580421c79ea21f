// The rename dialog's logic.
#include "dialogs/RenameDialogLogic.h"

#include <algorithm>

#include "codec/Utf16.h"
#include "core/DateValue.h"
#include "core/NameRule.h"
#include "core/Profile.h"
#include "core/RenameJob.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"

namespace {

// Turns the dialog's controls into a pass over one directory and the job's report into preview
// rows and message boxes. The position of an entry in the pattern box doubles as the index into
// DateFormatTable: the settings, the comparison in OnPatternSelected and the job's options all go
// by it. PassStarting stores that index and MakePass reads the stored value, so PassStarting has
// to run first. The function MakePass returns reports through a PassSink of its own.
constexpr char16_t kSection[] = u"Allg";
constexpr char16_t kKeyVerz[] = u"Verz";
constexpr char16_t kKeyFormat[] = u"Format";
constexpr char16_t kKeyPostFix[] = u"PostFix";
constexpr char16_t kKeyMitDateiname[] = u"MitDateiname";

// The box for a file that keeps its name: its full path, then the reason (the system's words,
// German, or the job's own).
std::u16string FailureText(std::u16string_view path, std::u16string_view strMessage)
{
    std::u16string text = u"Die Datei „";
    text += path;
    text += u"“ konnte nicht umbenannt werden:\n";
    text += strMessage;
    return text;
}

// Hands the job's report to the pass's output: the count, the preview rows, one box per
// failed file until the user asks for no more in this run.
class PassSink : public RenameJobSink {
public:
    explicit PassSink(JobDialogLogic::PassOutput& out) : m_out(out) {}

    bool GoOn(size_t nRecord, const RescureData& record) override
    {
        return m_out.GoOn(nRecord, record);
    }
    void OnScanned(size_t nFiles) override { m_out.Count(nFiles); }
    void OnPreviewRow(const RescureData& record, const std::u16string& strDate,
                      const std::u16string& strNewName) override
    {
        // The order follows Columns(): date, old name, new name. Only the names go through
        // DisplayText.
        m_out.Row(strDate, DisplayText(record.m_strName), DisplayText(strNewName));
    }
    void OnFileFailed(const RescureData& record, const std::u16string& strMessage) override
    {
        if (m_bQuiet)
            return;
        // The run waits here until the box is closed.
        const JobMessage box{DisplayText(FailureText(record.FullPath(), strMessage)),
                             MessageButtons::ok, MessageIcon::exclamation, false,
                             std::u16string(kNoMoreMessages)};
        // Any other answer leaves the flag false, so the next failed file shows its box again.
        // Each pass makes a new sink, which ends the silence with the run.
        m_bQuiet = m_out.Show(box) == MessageAnswer::extra;
    }

private:
    JobDialogLogic::PassOutput& m_out;
    bool m_bQuiet = false;  // no more boxes in this run
};

}  // namespace

void RenameDialogLogic::FillFormatCombo()
{
    const std::array<std::u16string, 6> examples = FormatExamples(CDateValue::Now(m_os));
    // The texts are kept because they hold the time of filling; examples made later would differ
    // from what the box shows, and SelectedFormatIndex could no longer match them.
    m_vecPatternEntries.assign(examples.begin(), examples.end());
    m_view.SetEntries(JobControl::pattern, m_vecPatternEntries);
}

int RenameDialogLogic::SelectedFormatIndex() const
{
    const std::u16string strText = m_view.ControlText(JobControl::pattern);
    const int nCurrent = m_view.SelectedEntry(JobControl::pattern);
    // The selection counts only while the field still shows that entry's text. It is tried before
    // the search because two patterns can read alike: if entries 2 and 4 showed the same text, the
    // search alone would turn a picked 4 into 2.
    if (nCurrent >= 0 && static_cast<size_t>(nCurrent) < m_vecPatternEntries.size() &&
        m_vecPatternEntries[static_cast<size_t>(nCurrent)] == strText)
        return nCurrent;
    const auto it = std::find(m_vecPatternEntries.begin(), m_vecPatternEntries.end(), strText);
    return it == m_vecPatternEntries.end() ? -1
                                           : static_cast<int>(it - m_vecPatternEntries.begin());
}

void RenameDialogLogic::LoadSaveSettings(bool bLoad)
{
    if (bLoad) {
        m_view.SetControlText(JobControl::directory, GetProfileString(m_os, kSection, kKeyVerz));
        const std::u16string strFormat = GetProfileString(m_os, kSection, kKeyFormat);
        const auto it = std::find(DateFormatTable.begin(), DateFormatTable.end(), strFormat);
        // Selected by position, since the settings hold the pattern's text while the box shows an
        // example date made from it.
        m_view.SelectEntry(
            JobControl::pattern,
            it == DateFormatTable.end() ? 0 : static_cast<int>(it - DateFormatTable.begin()));
        m_view.SetControlText(JobControl::postFix, GetProfileString(m_os, kSection, kKeyPostFix));
        m_view.SetChecked(JobControl::withName,
                          GetProfileInt(m_os, kSection, kKeyMitDateiname, 1) != 0);
        return;
    }
    WriteProfileString(m_os, kSection, kKeyVerz, m_view.ControlText(JobControl::directory));
    const int nIndex = SelectedFormatIndex();
    // Without this test, -1 cast to size_t would index far beyond the table.
    if (nIndex >= 0)
        WriteProfileString(m_os, kSection, kKeyFormat,
                           DateFormatTable[static_cast<size_t>(nIndex)]);
    WriteProfileString(m_os, kSection, kKeyPostFix, m_view.ControlText(JobControl::postFix));
    WriteProfileInt(m_os, kSection, kKeyMitDateiname,
                    m_view.IsChecked(JobControl::withName) ? 1 : 0);
}

std::array<std::u16string_view, 3> RenameDialogLogic::Columns() const
{
    return {u"Änderungsdatum", u"Originaldateiname", u"Neuer Dateiname"};
}

std::u16string RenameDialogLogic::Confirmation(std::u16string_view dir) const
{
    return FormatText(LoadStringText(IDS_FRAGE_UMBENENNEN), {dir});
}

void RenameDialogLogic::PassStarting()
{
    // Also a pass that stops before the scan counts as showing its pattern: picking that
    // pattern again must not build a second time.
    m_nFormatIndexShown = SelectedFormatIndex();
}

void RenameDialogLogic::OnPatternSelected()
{
    // Picking entry 3 first changes the text; if that built a preview, the stored index is 3
    // already and nothing happens here. The initial -2 is a value SelectedFormatIndex does not
    // return, so before the first pass a pick always builds.
    if (SelectedFormatIndex() != m_nFormatIndexShown)
        ProcessFiles(true);
}

JobDialogLogic::Pass RenameDialogLogic::MakePass(std::u16string dir, JobMode mode)
{
    // The controls are read here, while the pass is being made, and not when it runs; a later
    // change in the dialog does not reach a pass already made.
    NameOptions options;
    options.nFormatIndex = m_nFormatIndexShown;
    options.strPostFix = m_view.ControlText(JobControl::postFix);
    options.nKorrekturzeit = m_nKorrekturzeit;
    options.bMitDateiname = m_view.IsChecked(JobControl::withName);

    // The function captures copies and not the dialog, and works on the layer passed to it instead
    // of m_os. The journal is a bare pointer that must outlive the pass; a preview gets null.
    return [dir = std::move(dir), options = std::move(options), mode,
            pJournal = mode == JobMode::run ? m_pRunJournal : nullptr](OsLayer& os,
                                                                       PassOutput& out) {
        PassSink sink(out);
        const RenameJobResult result = ProcessRenameJob(os, dir, options, mode, sink, pJournal);
        PassResult pass;
        pass.scan = result.scan;
        pass.strDone = RenameResultText(result);
        return pass;
    };
}
