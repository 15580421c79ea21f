// The About box.
#include "qt/AboutDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "core/Version.h"
#include "qt/MessageBox.h"
#include "qt/Resources.h"

// Builds the box in two stages. The constructor creates and lays out the controls with placeholder
// texts, and OnInitDialog, which DoModal runs before the box is shown, puts in the real version
// text and lets both link buttons set their text and target. The box must therefore be opened with
// DoModal; a plain exec would show the placeholders. Every control has the dialog as its parent
// and is deleted with it.
CAboutDlg::CAboutDlg(QWidget* pParent)
    : CDialog(pParent),
      m_staticVersion(new QLabel(QStringLiteral("1,0,0,0"), this)),
      m_btnEmail(new CMyMFCEmailCtrl(this)),
      m_btnWeb(new CMyMFCHtmlCtrl(this)),
      m_btnOk(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("Info über Wandeltag"));

    auto* pIcon = new QLabel(this);
    pIcon->setPixmap(ProgramIcon().pixmap(32, 32));
    pIcon->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* pProduct = new QLabel(QStringLiteral("Wandeltag, Version"), this);
    pProduct->setTextFormat(Qt::PlainText);
    auto* pCopyright = new QLabel(
        QStringLiteral("Copyright \u00A9 2012\u20132026 Die Wandeltag-Entwickler"), this);
    m_staticVersion->setTextFormat(Qt::PlainText);

    m_btnEmail->setText(QStringLiteral("E-Mail"));
    m_btnWeb->setText(QStringLiteral("HTML"));
    m_btnOk->setDefault(true);
    // Push buttons in a dialog are auto-default, so a focused link would take Enter for itself.
    // With this off, Enter still presses OK and Space opens the focused link.
    m_btnEmail->setAutoDefault(false);
    m_btnWeb->setAutoDefault(false);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* pVersionRow = new QHBoxLayout;
    pVersionRow->addWidget(pProduct);
    pVersionRow->addWidget(m_staticVersion);
    pVersionRow->addStretch(1);

    auto* pText = new QVBoxLayout;
    pText->addLayout(pVersionRow);
    pText->addWidget(pCopyright);
    pText->addStretch(1);

    auto* pTop = new QHBoxLayout;
    pTop->addWidget(pIcon, 0, Qt::AlignTop);
    pTop->addSpacing(8);
    pTop->addLayout(pText, 1);

    auto* pLinks = new QGridLayout;
    pLinks->addWidget(m_btnEmail, 0, 0, Qt::AlignLeft);
    pLinks->addWidget(m_btnWeb, 1, 0, Qt::AlignLeft);
    pLinks->setColumnStretch(1, 1);
    pLinks->addWidget(m_btnOk, 1, 2, Qt::AlignRight | Qt::AlignBottom);

    auto* pMain = new QVBoxLayout(this);
    pMain->addLayout(pTop);
    pMain->addSpacing(12);
    pMain->addLayout(pLinks);
    // Ties the window to the layout's size hint: it grows when OnInitDialog replaces the short
    // placeholders, and the user can't resize it.
    pMain->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_btnOk, m_btnEmail);
    setTabOrder(m_btnEmail, m_btnWeb);
}

bool CAboutDlg::OnInitDialog()
{
    // The link buttons configure themselves as the controls are bound.
    m_btnEmail->PreSubclassWindow();
    m_btnWeb->PreSubclassWindow();
    m_staticVersion->setText(ToQString(GetFileVersionText()));
    m_btnOk->setFocus();
    return true;
}
