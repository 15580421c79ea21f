// The About box: icon, version, copyright and the two link buttons.
#pragma once

#include "qt/LinkCtrl.h"
#include "qt/Dialog.h"

class QLabel;

class CAboutDlg : public CDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* pParent = nullptr);

    QLabel* m_staticVersion;      // 1004
    CMyMFCEmailCtrl* m_btnEmail;  // 1008
    CMyMFCHtmlCtrl* m_btnWeb;     // 1009
    QPushButton* m_btnOk;

protected:
    bool OnInitDialog() override;
};
