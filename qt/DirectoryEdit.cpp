// The directory field with its folder button.
#include "qt/DirectoryEdit.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

// Joins a line edit and a button into one widget and passes the edit's change signal on as its
// own. A click goes to the installed handler or, without one, to Browse, which writes the picked
// folder into the edit.
DirectoryEdit::DirectoryEdit(QWidget* pParent)
    : QWidget(pParent), m_pEdit(new QLineEdit(this)), m_pButton(new QToolButton(this))
{
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(2);
    pLayout->addWidget(m_pEdit, 1);
    pLayout->addWidget(m_pButton);
    m_pButton->setText(QStringLiteral("..."));
    m_pButton->setToolTip(tr("Verzeichnis auswählen"));
    // Focus given to the whole field lands in the text.
    setFocusProxy(m_pEdit);
    setSizePolicy(m_pEdit->sizePolicy());
    connect(m_pEdit, &QLineEdit::textChanged, this, &DirectoryEdit::textChanged);
    connect(m_pButton, &QToolButton::clicked, this, [this]() {
        if (m_browseHandler)
            m_browseHandler();
        else
            Browse();
    });
}

QString DirectoryEdit::text() const
{
    return m_pEdit->text();
}

void DirectoryEdit::setText(const QString& text)
{
    // QLineEdit signals only a real change, so setting the same text again reports nothing.
    m_pEdit->setText(text);
}

void DirectoryEdit::SetBrowseHandler(std::function<void()> fn)
{
    m_browseHandler = std::move(fn);
}

QString DirectoryEdit::PickFolder(const QString& strStart)
{
    return QFileDialog::getExistingDirectory(this, tr("Verzeichnis auswählen"), strStart,
                                             QFileDialog::ShowDirsOnly);
}

void DirectoryEdit::Browse()
{
    const QString strPicked = PickFolder(m_pEdit->text());
    // An empty result means the picker was cancelled.
    if (!strPicked.isEmpty())
        m_pEdit->setText(strPicked);
}
