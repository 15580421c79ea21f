// Hyperlink buttons of the About box.
#include "qt/LinkCtrl.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QUrl>

#ifndef WANDELTAG_SUPPORT_EMAIL
// Draws flat push buttons as hyperlinks and opens their targets. The e-mail and web classes fill
// in text, target and tooltip in PreSubclassWindow; a click then runs OnClicked, which passes the
// address to OpenUrl. That uses the opener set with SetUrlOpener, shared by all links of the
// program, or else the desktop's handler. The two address macros can be defined by the build to
// replace the defaults here.
#define WANDELTAG_SUPPORT_EMAIL "support@example.org"
#endif
#ifndef WANDELTAG_WEB_PAGE
#define WANDELTAG_WEB_PAGE "https://www.example.org/wandeltag/"
#endif

namespace {
const QColor kLinkColour(0, 0, 255);
const QColor kVisitedColour(128, 0, 128);
const QColor kHoverColour(255, 0, 0);
constexpr int kTextMargin = 2;

// A local static is created on first use, so the opener can be set or read at any point of the
// start-up.
UrlOpener& Opener()
{
    static UrlOpener opener;
    return opener;
}
}  // namespace

QString SupportEmailAddress()
{
    return QStringLiteral(WANDELTAG_SUPPORT_EMAIL);
}

QString ProductWebPage()
{
    return QStringLiteral(WANDELTAG_WEB_PAGE);
}

void SetUrlOpener(UrlOpener opener)
{
    // An opener that tests false hands the links back to the desktop.
    Opener() = std::move(opener);
}

void OpenUrl(const QString& strAddress)
{
    if (Opener()) {
        Opener()(strAddress);
        return;
    }
    // The result is of no use here: the desktop reports its own failures.
    QDesktopServices::openUrl(QUrl(strAddress, QUrl::TolerantMode));
}

CMFCLinkCtrl::CMFCLinkCtrl(QWidget* pParent) : QPushButton(pParent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CMFCLinkCtrl::sizeHint() const
{
    const QFontMetrics fm(font());
    // The margin is the one paintEvent insets the text by: a text of 100 by 16 pixels needs 104 by
    // 20.
    return QSize(fm.horizontalAdvance(text()) + 2 * kTextMargin, fm.height() + 2 * kTextMargin);
}

void CMFCLinkCtrl::SizeToContent()
{
    // Needs the final text, so callers set that first. The updateGeometry call makes a surrounding
    // layout ask for the new size hint.
    resize(sizeHint());
    updateGeometry();
}

void CMFCLinkCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont f = font();
    f.setUnderline(true);
    painter.setFont(f);
    // Hovering wins over visited.
    painter.setPen(m_bHover ? kHoverColour : (m_bVisited ? kVisitedColour : kLinkColour));
    const QRect r = rect().adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin);
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    // The base class's painting isn't called, so the focus frame has to be drawn here.
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CMFCLinkCtrl::enterEvent(QEnterEvent* pEvent)
{
    m_bHover = true;
    update();
    QPushButton::enterEvent(pEvent);
}

void CMFCLinkCtrl::leaveEvent(QEvent* pEvent)
{
    m_bHover = false;
    update();
    QPushButton::leaveEvent(pEvent);
}

CMyMFCLinkCtrl::CMyMFCLinkCtrl(QWidget* pParent) : CMFCLinkCtrl(pParent)
{
    connect(this, &QPushButton::clicked, this, [this]() { OnClicked(); });
}

bool CMyMFCLinkCtrl::OnClicked()
{
    if (!isEnabled())
        return true;
    // Override cursors form a stack, so each one set must be restored; a return added in between
    // would leave the wait cursor on.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Without a target of its own, the link opens its visible text.
    const QString strURL = m_strURL.isEmpty() ? text() : m_strURL;
    OpenUrl(m_strURLPrefix + strURL);
    QGuiApplication::restoreOverrideCursor();

    m_bVisited = true;
    // Shows the visited colour at once, even with the mouse still over the link.
    m_bHover = false;
    repaint();
    return true;
}

void CMyMFCEmailCtrl::PreSubclassWindow()
{
    const QString strAddress = SupportEmailAddress();
    setText(strAddress);
    // The query stays as written, blanks and umlaut included.
    SetURL(QStringLiteral("mailto:") + strAddress +
           QStringLiteral("?subject=Hier den Betreff eintragen&body=Hier die Hinweise oder "
                          "Wünsche eintragen."));
    SetTooltip(QStringLiteral("Hinweise oder Wünsche für das Programm an '") + strAddress +
               QStringLiteral("' senden."));
    SizeToContent();
}

void CMyMFCHtmlCtrl::PreSubclassWindow()
{
    const QString strPage = ProductWebPage();
    setText(strPage);
    SetURL(strPage);
    SetTooltip(QStringLiteral("Zur Software Seite."));
    SizeToContent();
}
