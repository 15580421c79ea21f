// The mode-selection dialog.
#include "qt/DlgAuswahl.h"

#include <memory>

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>

#include "core/StringTable.h"
#include "dialogs/UndoLogic.h"
#include "qt/AboutDlg.h"
#include "qt/DlgTagwandel.h"
#include "qt/MessageBox.h"
#include "qt/ProgressBox.h"
#include "qt/QtJobDialogView.h"
#include "qt/Resources.h"
#include "qt/WandeltagDlg.h"
#include "ui_DlgAuswahl.h"

// Lets the user choose a job and runs it on top of this window. OnOK reads the radio group into
// m_nAuswahl through UpdateData and branches on it to a job dialog or to the undo, both working
// through the same m_os, which must outlive this dialog. OnOK doesn't call the base version, so
// only a reject closes the window. The About command takes its own path from the context menu
// through OnSysCommand.
CDlgAuswahl::CDlgAuswahl(OsLayer& os, QWidget* pParent)
    : CDialog(pParent),
      m_pUi(new Ui::DlgAuswahl),
      m_pGroup(new QButtonGroup(this)),
      m_pMenu(new QMenu(this)),
      m_os(os),
      m_hIcon(ProgramIcon())
{
    m_pUi->setupUi(this);
    // The group ids are the values of m_nAuswahl, so UpdateData can copy them without a table.
    // Changing one means changing the branches in OnOK too.
    m_pGroup->addButton(m_pUi->radio1021, 0);
    m_pGroup->addButton(m_pUi->radio1022, 1);
    m_pGroup->addButton(m_pUi->radioUndo, 2);
    connect(m_pUi->buttonOk, &QPushButton::clicked, this, [this]() { OnOK(); });
    connect(m_pUi->buttonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Linux gives a program no system menu of its own: the About item lives in the
    // dialog's context menu (right click, the Menu key, Shift+F10).
    auto* pShortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(pShortcut, &QShortcut::activated, this,
            [this]() { ShowContextMenu(mapToGlobal(rect().center())); });
}

CDlgAuswahl::~CDlgAuswahl()
{
    // The Ui object is a plain struct without a parent; the widgets it points to belong to the
    // dialog.
    delete m_pUi;
}

bool CDlgAuswahl::OnInitDialog()
{
    // OnInitDialog runs on each DoModal; without the clear, a second run would add a second About
    // item.
    m_pMenu->clear();
    const std::u16string_view strAbout = LoadStringText(IDS_ABOUTBOX);
    if (!strAbout.empty()) {
        QAction* pAction = m_pMenu->addAction(ToQString(strAbout));
        connect(pAction, &QAction::triggered, this, [this]() { OnSysCommand(IDM_ABOUTBOX); });
    }
    setWindowIcon(m_hIcon);

    m_nAuswahl = 0;
    UpdateData(false);
    m_pUi->radio1021->setFocus();
    return true;
}

bool CDlgAuswahl::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        // With no button checked this is -1, which matches none of the branches in OnOK.
        m_nAuswahl = m_pGroup->checkedId();
    } else if (QAbstractButton* pButton = m_pGroup->button(m_nAuswahl)) {
        pButton->setChecked(true);
    }
    return true;
}

void CDlgAuswahl::OnOK()
{
    if (!UpdateData(true))
        return;
    // The job dialog is modal over this one; the selection stays open and keeps its choice.
    if (m_nAuswahl == 0) {
        CWandeltagDlg dlg(m_os, this);
        dlg.DoModal();
    } else if (m_nAuswahl == 1) {
        CDlgTagwandel dlg(m_os, this);
        dlg.DoModal();
    } else if (m_nAuswahl == 2) {
        // An undo of many files shows its progress over this window, as a run does over its
        // dialog.
        std::unique_ptr<CProgressBox> pProgress;
        const UndoProgress progress{
            [&](size_t nDone, size_t nAll, std::u16string_view strCurrent) {
                // The box is created by the first progress call, so an undo that reports no
                // progress shows none.
                if (!pProgress)
                    pProgress = std::make_unique<CProgressBox>(this, nAll);
                return pProgress->Update(nDone, nAll, strCurrent);
            },
            [&] { pProgress.reset(); }};
        OfferUndoOfLastRun(
            m_os, [this](const JobMessage& message) { return ShowJobMessage(this, message); },
            progress);
    }
}

void CDlgAuswahl::OnSysCommand(unsigned nID)
{
    // Ignores the low four bits: 0x0012 becomes 0x0010 and matches, 0x0020 doesn't.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlg(this);
        dlg.DoModal();
    }
}

void CDlgAuswahl::contextMenuEvent(QContextMenuEvent* pEvent)
{
    ShowContextMenu(pEvent->globalPos());
}

void CDlgAuswahl::ShowContextMenu(const QPoint& globalPos)
{
    // The menu stays empty when the About text is empty, and then nothing pops up.
    if (!m_pMenu->isEmpty())
        m_pMenu->exec(globalPos);
}
