// The Win32 job dialogs' controls for the dialog logic.
#include "win32/Win32JobDialogView.h"

#include <shobjidl.h>

#include <memory>

#include "win32/DialogWindow.h"
#include "win32/DlgKorrekturzeit.h"
#include "win32/FolderWatch.h"
#include "win32/JobResource.h"
#include "win32/ProgressWindow.h"

namespace {

// Carries out on real Win32 controls what the dialog logic asks of its view: reading and setting
// fields, filling the preview list, showing boxes, the folder picker and the progress of a run.
// Attach comes first, since controls are looked up through the dialog's handle, and Detach ends
// the ties when the window goes. Finished background work and folder changes come back as window
// messages through OnMessage. A folder change that arrives during a box or a run is remembered and
// told again after the last of them has ended.
bool g_bBackgroundPreviews = false;

// wchar_t has 16 bits on Windows, so the text is passed on without conversion. The pointer is good
// only as long as the string: a temporary lasts to the end of the full expression.
const wchar_t* Wide(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string FromWide(const wchar_t* text)
{
    return reinterpret_cast<const char16_t*>(text);
}

// Holds a counter up while the view changes a control itself.
class SettingText {
public:
    // A count instead of a flag, so that nested guards do not end each other's protection.
    explicit SettingText(int& nCounter) : m_nCounter(nCounter) { ++m_nCounter; }
    ~SettingText() { --m_nCounter; }

private:
    int& m_nCounter;
};

// The second button of an OK box that has one.
constexpr int kExtraButtonId = 100;

// When the system has no task dialog: a Yes/No box whose buttons read OK and the extra text.
// Escape does not close it, so it can never answer the extra button by accident.
thread_local const std::u16string* t_pExtraText = nullptr;
thread_local HHOOK t_hRenameHook = nullptr;

// HCBT_ACTIVATE comes when the box is about to become active; its buttons exist by then and can be
// given new texts. Clearing t_pExtraText limits this to the first window activated, so later ones
// on this thread keep their texts.
LRESULT CALLBACK RenameButtonsHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_ACTIVATE && t_pExtraText) {
        const HWND hBox = reinterpret_cast<HWND>(wParam);
        SetDlgItemTextW(hBox, IDYES, L"OK");
        SetDlgItemTextW(hBox, IDNO, Wide(*t_pExtraText));
        t_pExtraText = nullptr;
    }
    return CallNextHookEx(t_hRenameHook, nCode, wParam, lParam);
}

// A task dialog's place is the system's choice (Wine: the owner's top-left corner, or beside
// the screen's middle); the box opens where the program's message boxes open.
HRESULT CALLBACK PlaceTaskDialog(HWND hWnd, UINT nNotification, WPARAM, LPARAM, LONG_PTR)
{
    if (nNotification == TDN_CREATED)
        CenterLikeMessageBox(hWnd);
    return S_OK;
}

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Looked up at run time because older versions of comctl32.dll lack this function, and a fixed
// import would keep the program from starting there. GetModuleHandleW takes no reference, so there
// is nothing to free.
TaskDialogIndirectFn TaskDialogFunction()
{
    const HMODULE hModule = GetModuleHandleW(L"comctl32.dll");
    return hModule ? reinterpret_cast<TaskDialogIndirectFn>(
                         reinterpret_cast<void*>(GetProcAddress(hModule, "TaskDialogIndirect")))
                   : nullptr;
}

// Tries the task dialog first and falls through to the message box when the function is absent or
// its call fails.
MessageAnswer ShowWithExtraButton(HWND hOwner, const JobMessage& message,
                                  const std::wstring& strCaption)
{
    if (const TaskDialogIndirectFn pTaskDialog = TaskDialogFunction()) {
        const TASKDIALOG_BUTTON extra{kExtraButtonId, Wide(message.strExtraButton)};
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof(config);
        config.hwndParent = hOwner;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
        config.pfCallback = &PlaceTaskDialog;
        config.dwCommonButtons = TDCBF_OK_BUTTON;
        config.pszWindowTitle = strCaption.c_str();
        config.pszMainIcon =
            message.icon == MessageIcon::stop ? TD_ERROR_ICON : TD_WARNING_ICON;
        config.pszContent = Wide(message.strText);
        config.cButtons = 1;
        config.pButtons = &extra;
        config.nDefaultButton = IDOK;
        int nButton = 0;
        // Escape and the close box give IDCANCEL, which counts as ok here; only a press of the
        // extra button itself answers extra.
        if (SUCCEEDED(pTaskDialog(&config, &nButton, nullptr, nullptr)))
            return nButton == kExtraButtonId ? MessageAnswer::extra : MessageAnswer::ok;
    }
    const UINT nIcon = message.icon == MessageIcon::stop ? MB_ICONSTOP : MB_ICONEXCLAMATION;
    t_pExtraText = &message.strExtraButton;
    // Hooks this thread only. MessageBoxW returns after the box has closed, so the hook is in
    // place just for its lifetime.
    t_hRenameHook = SetWindowsHookExW(WH_CBT, &RenameButtonsHook, nullptr, GetCurrentThreadId());
    const int nAnswer =
        MessageBoxW(hOwner, Wide(message.strText), strCaption.c_str(), MB_YESNO | nIcon);
    UnhookWindowsHookEx(t_hRenameHook);
    t_hRenameHook = nullptr;
    // Needed if no box was ever activated: the pointer would otherwise outlive the message it
    // points into.
    t_pExtraText = nullptr;
    return nAnswer == IDNO ? MessageAnswer::extra : MessageAnswer::ok;
}

// The folder button of a directory field: a button of the dialog at the field's right end,
// in room the field gives up for it. (A button inside the field, as a child of the edit
// control, is painted over by Wine's edit control.)
struct BrowseEditData {
    // One record serves both subclass procedures below. The field's procedure owns it and deletes
    // it; the dialog's only borrows it.
    std::function<void()> onBrowse;
    HWND hEdit = nullptr;
    HWND hButton = nullptr;
};

LRESULT CALLBACK BrowseOwnerProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR nId, DWORD_PTR pData);

// The field: F4 and Alt+Down open the folder picker, as in the system's combo boxes.
LRESULT CALLBACK BrowseEditProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam,
                                UINT_PTR nId, DWORD_PTR pData)
{
    auto* pBrowse = reinterpret_cast<BrowseEditData*>(pData);
    switch (nMsg) {
        case WM_KEYDOWN:
            if (wParam == VK_F4) {
                pBrowse->onBrowse();
                return 0;
            }
            break;
        case WM_SYSKEYDOWN:
            // With Alt held, the Down key arrives as WM_SYSKEYDOWN; Down alone is a WM_KEYDOWN and
            // goes on to the edit control.
            if (wParam == VK_DOWN) {
                pBrowse->onBrowse();
                return 0;
            }
            break;
        case WM_NCDESTROY:
            // The last message of the field. A child goes before its parent's own WM_NCDESTROY, so
            // the dialog still exists and its subclass can be removed. That has to precede the
            // delete, or BrowseOwnerProc would go on using a freed record.
            RemoveWindowSubclass(hWnd, &BrowseEditProc, nId);
            if (const HWND hDlg = GetParent(hWnd))
                RemoveWindowSubclass(hDlg, &BrowseOwnerProc, reinterpret_cast<UINT_PTR>(hWnd));
            delete pBrowse;
            break;
        default:
            break;
    }
    return DefSubclassProc(hWnd, nMsg, wParam, lParam);
}

// The dialog: a click of the button opens the folder picker, with the focus back in the
// field (through the dialog manager, so the default button stays the dialog's own).
LRESULT CALLBACK BrowseOwnerProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR /*nId*/, DWORD_PTR pData)
{
    auto* pBrowse = reinterpret_cast<BrowseEditData*>(pData);
    // Compares the button's handle and not its id, since each field set up by
    // EnableFolderBrowseButton gets a button with the same id. Other commands go on down the
    // chain.
    if (nMsg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
        reinterpret_cast<HWND>(lParam) == pBrowse->hButton) {
        SendMessageW(hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pBrowse->hEdit), TRUE);
        pBrowse->onBrowse();
        return 0;
    }
    return DefSubclassProc(hWnd, nMsg, wParam, lParam);
}

// Releases a COM interface when it goes out of scope.
template <class T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr()
    {
        if (p)
            p->Release();
    }
};

// A preview's rows made into the list's own rows where they are built.
struct ListRows : JobDialogView::RowBatch {
    explicit ListRows(std::unique_ptr<CNeuListCtrl::Rows> pRows) : m_pRows(std::move(pRows)) {}
    void Add(std::u16string_view strColumn1, std::u16string_view strColumn2,
             std::u16string_view strColumn3) override
    {
        // Copies the texts, so the caller's views need to last only for this call.
        m_pRows->Add({std::u16string(strColumn1), std::u16string(strColumn2),
                      std::u16string(strColumn3)});
    }
    std::unique_ptr<CNeuListCtrl::Rows> m_pRows;
};

}  // namespace

// Marks the time a modal box is open. It is counted, so with one box inside another only the end
// of the outer one brings the number back to zero.
class Win32JobDialogView::ModalScope {
public:
    explicit ModalScope(Win32JobDialogView& view) : m_view(view) { ++m_view.m_nModal; }
    ~ModalScope()
    {
        // Lowered first: TellPendingFolderChange does nothing while the count is above zero.
        --m_view.m_nModal;
        m_view.TellPendingFolderChange();
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    Win32JobDialogView& m_view;
};

Win32JobDialogView::Win32JobDialogView() = default;

Win32JobDialogView::~Win32JobDialogView()
{
    Detach();
}

// One switch for all views of the process, off by default. While it is off, previews are built
// within the call and no folder is watched.
void Win32JobDialogView::SetBackgroundPreviews(bool bOn)
{
    g_bBackgroundPreviews = bOn;
}

bool Win32JobDialogView::BackgroundPreviews()
{
    return g_bBackgroundPreviews;
}

void Win32JobDialogView::Attach(HWND hDlg)
{
    m_hDlg = hDlg;
    m_list.Attach(GetDlgItem(hDlg, IDC_LIST));
    // A picker set before Attach is kept; the shell's is only the default.
    if (!m_pickFolder)
        m_pickFolder = &PickFolderWithShell;
    m_work.SetWindow(hDlg, kWorkDoneMessage);
}

void Win32JobDialogView::Detach()
{
    // Stays set, so later calls of RunInBackground and WatchDirectory return without doing
    // anything.
    m_bDetached = true;
    m_work.SetWindow(nullptr, 0);
    m_pWatch.reset();
    m_pProgress.reset();
}

// Returns true when the message is dealt with. WM_DESTROY gives false although Detach has run, so
// the dialog can do its own part too.
bool Win32JobDialogView::OnMessage(UINT nMsg, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (nMsg) {
        case kWorkDoneMessage:
            m_work.RunDone();
            return true;
        case kFolderChangedMessage:
            // A message of a folder watched before comes too late.
            if (!m_pWatch || !m_pWatch->IsCurrent(wParam) || !m_onFolderChanged)
                return true;
            // Inside a box of Start or a run, a preview would start in the middle of the run's
            // steps: the change is told when they are over.
            if (m_nModal > 0 || m_pProgress)
                m_bFolderChangePending = true;
            else
                m_onFolderChanged();
            return true;
        case WM_DESTROY:
            Detach();
            return false;
        default:
            return false;
    }
}

// Only marks the run as cancelled and returns at once. The run learns of it when its next
// ReportProgress returns false. The result tells whether there was a run to cancel.
bool Win32JobDialogView::CancelRun()
{
    if (!m_pProgress)
        return false;
    m_pProgress->Cancel();
    return true;
}

void Win32JobDialogView::RunInBackground(std::function<void()> work, std::function<void()> done)
{
    // Nothing is shown in a window that has gone.
    if (m_bDetached)
        return;
    // Here done has already run when the call returns, whereas on the other path it runs later,
    // from kWorkDoneMessage. Callers must cope with both orders.
    if (!g_bBackgroundPreviews || !m_hDlg) {
        work();
        done();
        return;
    }
    m_work.Run(std::move(work), std::move(done));
}

void Win32JobDialogView::WatchDirectory(std::u16string_view dir)
{
    if (!g_bBackgroundPreviews || !m_hDlg || m_bDetached)
        return;
    // Created on first use and then kept for the following directories; OnMessage asks it whether
    // a message belongs to the current one.
    if (!m_pWatch)
        m_pWatch = std::make_unique<FolderWatch>(m_hDlg, kFolderChangedMessage);
    m_pWatch->Watch(dir);
}

// The first call of a run opens the progress window, and EndProgress must close it. A failed Open
// is no obstacle: Update then shows nothing but still handles messages. Returns false once the run
// is cancelled.
bool Win32JobDialogView::ReportProgress(size_t nDone, size_t nAll, std::u16string_view strCurrent)
{
    if (!m_pProgress) {
        m_pProgress = std::make_unique<CProgressWindow>(m_hDlg);
        m_pProgress->Open();
    }
    return m_pProgress->Update(nDone, nAll, strCurrent);
}

void Win32JobDialogView::EndProgress()
{
    // Destroying the window also enables the dialog again. It has to go before the next call,
    // which does nothing while m_pProgress is set.
    m_pProgress.reset();
    TellPendingFolderChange();
}

// Called at the end of each box and each run, and acts only when none is left. For a box opened
// during a run, the count falls from 1 to 0 but m_pProgress is still set, so the change waits for
// EndProgress. Several changes in the meantime are told as one.
void Win32JobDialogView::TellPendingFolderChange()
{
    if (!m_bFolderChangePending || m_nModal > 0 || m_pProgress || !m_pWatch)
        return;
    m_bFolderChangePending = false;
    // Posted: the logic hears of it from the dialog's own loop, once the call that opened the
    // box has returned.
    m_pWatch->Repeat();
}

// Without a default case, compilers can warn when a new JobControl has no id here.
HWND Win32JobDialogView::Control(JobControl control) const
{
    switch (control) {
        case JobControl::directory:
            return GetDlgItem(m_hDlg, IDC_VERZEICHNIS);
        case JobControl::pattern:
            return GetDlgItem(m_hDlg, IDC_FORMAT);
        case JobControl::withName:
            return GetDlgItem(m_hDlg, IDC_MITDATEINAME);
        case JobControl::postFix:
            return GetDlgItem(m_hDlg, IDC_POSTFIX);
        case JobControl::countLine:
            return GetDlgItem(m_hDlg, IDC_STATIC_BEISPIEL);
        case JobControl::correction:
            return GetDlgItem(m_hDlg, IDC_KORREKTUR);
    }
    return nullptr;
}

std::u16string Win32JobDialogView::ControlText(JobControl control) const
{
    return WindowText(Control(control));
}

void Win32JobDialogView::SetControlText(JobControl control, std::u16string_view text)
{
    // An edit control reports its change while the text is being set, so the counter is up when
    // that notification arrives.
    const SettingText guard(m_nSettingText);
    SetWindowText16(Control(control), text);
}

bool Win32JobDialogView::IsChecked(JobControl control) const
{
    // A third, indeterminate state would count as not checked.
    return SendMessageW(Control(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32JobDialogView::SetChecked(JobControl control, bool bChecked)
{
    // BM_SETCHECK sends no click notification, so no SettingText guard is needed.
    SendMessageW(Control(control), BM_SETCHECK, bChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Replaces the whole list and selects the first entry. With no entries, CB_SETCURSEL fails and
// nothing is selected.
void Win32JobDialogView::SetEntries(JobControl control, const std::vector<std::u16string>& entries)
{
    const SettingText guard(m_nSettingText);
    const HWND hCombo = Control(control);
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    for (const std::u16string& strEntry : entries)
        SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(strEntry)));
    SendMessageW(hCombo, CB_SETCURSEL, 0, 0);
}

void Win32JobDialogView::SelectEntry(JobControl control, int nIndex)
{
    const SettingText guard(m_nSettingText);
    // An index of -1 or one past the end clears the selection.
    SendMessageW(Control(control), CB_SETCURSEL, static_cast<WPARAM>(nIndex), 0);
}

int Win32JobDialogView::SelectedEntry(JobControl control) const
{
    // CB_ERR, which is -1, when no entry is selected.
    return static_cast<int>(SendMessageW(Control(control), CB_GETCURSEL, 0, 0));
}

// Clears the list for a new preview; rows are added afterwards, either between BeginRows and
// EndRows or as one batch through AddRows.
void Win32JobDialogView::SetColumns(const std::array<std::u16string_view, 3>& headers)
{
    // The rows go on every change of a field; freeing a big folder's rows would hold up the
    // window, so the preview thread frees them, before it builds the next preview.
    if (g_bBackgroundPreviews && m_hDlg && !m_bDetached && m_list.GetItemCount() > 0)
        m_work.Run([rows = m_list.TakeRows()]() mutable { rows = {}; }, []() {});
    m_list.ClearAll();
    m_list.SetColumns({std::u16string(headers[0]), std::u16string(headers[1]),
                       std::u16string(headers[2])});
}

void Win32JobDialogView::BeginRows()
{
    m_list.BeginFill();
}

void Win32JobDialogView::AddRow(std::u16string_view strColumn1, std::u16string_view strColumn2,
                                std::u16string_view strColumn3)
{
    m_list.AddRow({std::u16string(strColumn1), std::u16string(strColumn2),
                   std::u16string(strColumn3)});
}

void Win32JobDialogView::EndRows()
{
    m_list.EndFill();
}

// The batch is separate from the visible list until AddRows takes it over, so it can be filled
// away from the window.
std::unique_ptr<JobDialogView::RowBatch> Win32JobDialogView::NewRows()
{
    return std::make_unique<ListRows>(m_list.NewRows());
}

void Win32JobDialogView::AddRows(std::unique_ptr<RowBatch> rows)
{
    // The cast relies on the batch coming from NewRows of this class. The rows are moved out, and
    // the emptied batch is freed on return.
    m_list.AddRows(std::move(static_cast<ListRows&>(*rows).m_pRows));
}

MessageAnswer Win32JobDialogView::ShowMessage(const JobMessage& message)
{
    // Holds back folder changes until the box is closed, as in the two methods below.
    const ModalScope modal(*this);
    return ShowJobMessage(m_hDlg, message);
}

std::optional<int32_t> Win32JobDialogView::RunCalculator(bool bRenameJob)
{
    const ModalScope modal(*this);
    CDlgKorrekturzeit dlg(m_hDlg);
    dlg.m_bRenameMode = bRenameJob;
    // Cancelling, and a dialog that could not be opened, both give no value, which differs from a
    // calculated correction of 0.
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    return dlg.m_nKorrekturzeit;
}

std::optional<std::u16string> Win32JobDialogView::PickFolder(std::u16string_view strStart)
{
    const ModalScope modal(*this);
    return m_pickFolder(m_hDlg, strStart);
}

// The name of the program file without folder and extension: C:\Tools\Abc.exe gives Abc. A renamed
// program therefore shows its new name in the captions.
std::wstring AppName()
{
    std::wstring strPath(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, strPath.data(), static_cast<DWORD>(strPath.size()));
        if (n == 0)
            return L"Wandeltag";
        // A path that is cut off returns the full buffer size, so only a smaller number means it
        // fitted. Otherwise the buffer doubles, from 260 to 520 and so on, and the call is
        // repeated.
        if (n < strPath.size()) {
            strPath.resize(n);
            break;
        }
        strPath.resize(strPath.size() * 2);
    }
    const size_t nSlash = strPath.find_last_of(L"\\/");
    std::wstring strName = nSlash == std::wstring::npos ? strPath : strPath.substr(nSlash + 1);
    // Searched after the folder is cut off, so a dot in a folder's name does no harm. Only the
    // last dot counts: a.b.exe gives a.b.
    const size_t nDot = strName.rfind(L'.');
    if (nDot != std::wstring::npos)
        strName.resize(nDot);
    return strName;
}

std::u16string WindowText(HWND hWnd)
{
    const int n = GetWindowTextLengthW(hWnd);
    if (n <= 0)
        return {};
    // One more than the length for the terminating null, which GetWindowTextW writes too: 5
    // characters need 6.
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    const int nGot = GetWindowTextW(hWnd, reinterpret_cast<wchar_t*>(text.data()), n + 1);
    // The reported length may exceed the real one, so the string is cut to what was copied.
    text.resize(nGot > 0 ? static_cast<size_t>(nGot) : 0);
    return text;
}

void SetWindowText16(HWND hWnd, std::u16string_view text)
{
    // A view need not end in a null, so it is copied first; the copy lives until the call returns.
    SetWindowTextW(hWnd, Wide(std::u16string(text)));
}

MessageAnswer ShowJobMessage(HWND hOwner, const JobMessage& message)
{
    const std::wstring strCaption = AppName();
    // The extra button exists only for OK boxes; with Yes/No its text is ignored.
    if (message.buttons == MessageButtons::ok && !message.strExtraButton.empty())
        return ShowWithExtraButton(hOwner, message, strCaption);

    UINT nType = message.buttons == MessageButtons::yesNo ? MB_YESNO : MB_OK;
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
    // If the box cannot be shown, the result is 0 and lands in the default case: a question then
    // counts as answered with no, so nothing is agreed to unasked.
    switch (MessageBoxW(hOwner, Wide(message.strText), strCaption.c_str(), nType)) {
        case IDYES:
            return MessageAnswer::yes;
        case IDNO:
            return MessageAnswer::no;
        default:
            return message.buttons == MessageButtons::yesNo ? MessageAnswer::no
                                                            : MessageAnswer::ok;
    }
}

// Gives the chosen folder's path, or no value when the user cancels or a step fails.
std::optional<std::u16string> PickFolderWithShell(HWND hOwner, std::u16string_view strStart)
{
    // Succeeds also when COM is already set up on this thread in the same mode, and each success
    // needs its own CoUninitialize. With another mode it fails and must not be balanced, hence the
    // check at the end.
    const HRESULT hrInit = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::optional<std::u16string> picked;
    {
        // The inner block releases the interfaces before CoUninitialize below.
        ComPtr<IFileOpenDialog> dialog;
        if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog.p)))) {
            FILEOPENDIALOGOPTIONS nOptions = 0;
            dialog.p->GetOptions(&nOptions);
            // Added to the dialog's own defaults. FOS_FORCEFILESYSTEM keeps out items without a
            // path, which GetDisplayName could not name.
            dialog.p->SetOptions(nOptions | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
            if (!strStart.empty()) {
                ComPtr<IShellItem> start;
                // A start folder that no longer exists is passed over, and the dialog opens where
                // it chooses itself.
                if (SUCCEEDED(SHCreateItemFromParsingName(Wide(std::u16string(strStart)), nullptr,
                                                          IID_IShellItem,
                                                          reinterpret_cast<void**>(&start.p))))
                    dialog.p->SetFolder(start.p);
            }
            ComPtr<IShellItem> result;
            PWSTR pszPath = nullptr;
            // Show also reports a failure when the user cancels, and the steps after it are then
            // skipped.
            if (SUCCEEDED(dialog.p->Show(hOwner)) && SUCCEEDED(dialog.p->GetResult(&result.p)) &&
                SUCCEEDED(result.p->GetDisplayName(SIGDN_FILESYSPATH, &pszPath))) {
                // Copied before the shell's buffer is freed.
                picked = FromWide(pszPath);
                CoTaskMemFree(pszPath);
            }
        }
    }
    if (SUCCEEDED(hrInit))
        CoUninitialize();
    return picked;
}

// Call it once for each field, when the field has its final place and font, as both are taken over
// for the button.
void EnableFolderBrowseButton(HWND hEdit, std::function<void()> onBrowse)
{
    const HWND hDlg = GetParent(hEdit);
    RECT field{};
    GetWindowRect(hEdit, &field);
    // From screen to dialog coordinates, which the positions of child windows are given in.
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&field), 2);
    const int nHeight = field.bottom - field.top;
    // One and a half times the height: a field 20 high and 200 wide gets a button 30 wide and
    // keeps 200 - 30 - 2 = 168.
    const int nWidth = nHeight + nHeight / 2;
    // The field ends a little before the button, so neither paints over the other.
    SetWindowPos(hEdit, nullptr, 0, 0, field.right - field.left - nWidth - 2, nHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    auto* pData = new BrowseEditData{std::move(onBrowse), hEdit, nullptr};
    // No tab stop: the field keeps the template's tab order, and F4 opens the picker.
    pData->hButton =
        CreateWindowExW(0, L"BUTTON", L"...", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                        field.right - nWidth, field.top, nWidth, nHeight, hDlg,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_ORDNERKNOPF)),
                        GetModuleHandleW(nullptr), nullptr);
    // Puts the button directly behind the field in the dialog's order of controls.
    SetWindowPos(pData->hButton, hEdit, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A new button would otherwise draw in the old system font.
    SendMessageW(pData->hButton, WM_SETFONT, SendMessageW(hEdit, WM_GETFONT, 0, 0), FALSE);
    SetWindowSubclass(hEdit, &BrowseEditProc, 1, reinterpret_cast<DWORD_PTR>(pData));
    // The field's handle as the id lets one dialog hold a subclass for each of several fields;
    // BrowseEditProc removes it by the same id.
    SetWindowSubclass(hDlg, &BrowseOwnerProc, reinterpret_cast<UINT_PTR>(hEdit),
                      reinterpret_cast<DWORD_PTR>(pData));
}

// The caller owns the font returned and must delete it once the control no longer uses it, as
// WM_SETFONT hands over no ownership. Null means the control keeps its font.
HFONT SetBoldHeadingFont(HWND hControl)
{
    const HFONT hFont = reinterpret_cast<HFONT>(SendMessageW(hControl, WM_GETFONT, 0, 0));
    if (!hFont)
        return nullptr;
    LOGFONTW lf{};
    if (!GetObjectW(hFont, sizeof(lf), &lf))
        return nullptr;
    // A negative height is that of the characters alone; a positive one would include the internal
    // leading and give smaller letters.
    lf.lfHeight = -14;
    lf.lfWeight = FW_BOLD;
    const HFONT hBold = CreateFontIndirectW(&lf);
    if (hBold)
        SendMessageW(hControl, WM_SETFONT, reinterpret_cast<WPARAM>(hBold), TRUE);
    return hBold;
}
