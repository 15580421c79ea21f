// Focus frames and keyboard-opened menus for the whole program.
#include "qt/KeyboardLook.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTimer>

namespace {

// The application's style with a dotted frame inside a focused push button.
class FocusFrameStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* pOption, QPainter* pPainter,
                     const QWidget* pWidget) const override
    {
        QProxyStyle::drawControl(element, pOption, pPainter, pWidget);
        if (element != CE_PushButton || !(pOption->state & State_HasFocus))
            return;
        const QRect frame =
            subElementRect(SE_PushButtonFocusRect, pOption, pWidget).adjusted(1, 1, -1, -1);
        if (frame.width() < 4 || frame.height() < 4)
            return;
        pPainter->save();
        pPainter->setRenderHint(QPainter::Antialiasing, false);
        pPainter->setBrush(Qt::NoBrush);
        pPainter->setPen(QPen(pOption->palette.color(QPalette::ButtonText), 1, Qt::DotLine));
        pPainter->drawRect(frame.adjusted(0, 0, -1, -1));
        pPainter->restore();
    }
};

// Remembers whether the user's last input was a key or the mouse; a menu that opens after a
// key selects its first usable item.
class KeyboardMenuFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        switch (pEvent->type()) {
            case QEvent::KeyPress:
                m_bLastInputKey = true;
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                m_bLastInputKey = false;
                break;
            case QEvent::ContextMenu:
                m_bLastInputKey = static_cast<QContextMenuEvent*>(pEvent)->reason() ==
                                  QContextMenuEvent::Keyboard;
                break;
            case QEvent::Show:
                if (auto* pMenu = qobject_cast<QMenu*>(pWatched); pMenu && m_bLastInputKey)
                    SelectFirstItem(pMenu);
                break;
            default:
                break;
        }
        return false;
    }

private:
    static void SelectFirstItem(QMenu* pMenu)
    {
        // After the show has finished: the menu clears its active item while it pops up.
        QTimer::singleShot(0, pMenu, [pMenu = QPointer<QMenu>(pMenu)]() {
            if (!pMenu || !pMenu->isVisible() || pMenu->activeAction())
                return;
            for (QAction* pAction : pMenu->actions()) {
                if (pAction->isEnabled() && pAction->isVisible() && !pAction->isSeparator()) {
                    pMenu->setActiveAction(pAction);
                    return;
                }
            }
        });
    }

    bool m_bLastInputKey = false;
};

}  // namespace

void ApplyKeyboardLook(QApplication& app)
{
    QStyle* pBase = QStyleFactory::create(app.style()->name());
    app.setStyle(new FocusFrameStyle(pBase));
    app.installEventFilter(new KeyboardMenuFilter(&app));
}
