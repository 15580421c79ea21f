// Hyperlink buttons of the About box: a button drawn as a link that opens its address.
#pragma once

#include <functional>

#include <QPushButton>
#include <QString>

// A button drawn as a hyperlink: link colour, visited colour once clicked, hand cursor.
class CMFCLinkCtrl : public QPushButton {
    Q_OBJECT
public:
    explicit CMFCLinkCtrl(QWidget* pParent = nullptr);

    void SetURL(const QString& strURL) { m_strURL = strURL; }
    QString GetURL() const { return m_strURL; }
    void SetURLPrefix(const QString& strPrefix) { m_strURLPrefix = strPrefix; }
    QString GetURLPrefix() const { return m_strURLPrefix; }
    void SetTooltip(const QString& strTip) { setToolTip(strTip); }
    // Sizes the button to its one-line text; the top-left corner stays.
    void SizeToContent();

    bool IsVisited() const { return m_bVisited; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void enterEvent(QEnterEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;

    QString m_strURL;
    QString m_strURLPrefix;
    bool m_bVisited = false;
    bool m_bHover = false;
};

// Opens addresses for the link buttons. The default hands them to the desktop (mail
// program or browser); tests put a recorder in its place.
using UrlOpener = std::function<void(const QString& strAddress)>;
void SetUrlOpener(UrlOpener opener);
void OpenUrl(const QString& strAddress);

// Our click handling: opens the address and marks the link visited.
class CMyMFCLinkCtrl : public CMFCLinkCtrl {
    Q_OBJECT
public:
    explicit CMyMFCLinkCtrl(QWidget* pParent = nullptr);
    // The click: true, the notification goes no further.
    bool OnClicked();
    // Configures the button when the box opens.
    virtual void PreSubclassWindow() {}
};

// The support e-mail address with a prepared subject and body.
class CMyMFCEmailCtrl : public CMyMFCLinkCtrl {
    Q_OBJECT
public:
    using CMyMFCLinkCtrl::CMyMFCLinkCtrl;
    void PreSubclassWindow() override;
};

// The product web page.
class CMyMFCHtmlCtrl : public CMyMFCLinkCtrl {
    Q_OBJECT
public:
    using CMyMFCLinkCtrl::CMyMFCLinkCtrl;
    void PreSubclassWindow() override;
};

// The addresses the build was configured with.
QString SupportEmailAddress();
QString ProductWebPage();
