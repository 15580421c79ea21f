// The mode selection: the user picks one of the two jobs and starts it with OK.
#pragma once

#include <QIcon>

#include "qt/Dialog.h"

class OsLayer;
class QButtonGroup;
class QMenu;
namespace Ui {
class DlgAuswahl;
}

class CDlgAuswahl : public CDialog {
    Q_OBJECT
public:
    // The job dialogs it opens work through os.
    explicit CDlgAuswahl(OsLayer& os, QWidget* pParent = nullptr);
    ~CDlgAuswahl() override;

    // 0: new name from the modification date; 1: modification date from the name; 2: take
    // back the last run.
    int m_nAuswahl = 0;

    // Exchanges m_nAuswahl with the radio group: true reads the controls, false sets them.
    bool UpdateData(bool bSaveAndValidate = true);

    // The About command (id 16..31, as the system menu would send it) opens the About box.
    void OnSysCommand(unsigned nID);

    // The context menu that stands in for the system menu's About item.
    QMenu* ContextMenu() const { return m_pMenu; }

    static constexpr unsigned IDM_ABOUTBOX = 0x0010;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    void ShowContextMenu(const QPoint& globalPos);

    Ui::DlgAuswahl* m_pUi;
    QButtonGroup* m_pGroup;
    QMenu* m_pMenu;
    OsLayer& m_os;
    QIcon m_hIcon;
};
