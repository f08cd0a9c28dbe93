#include "window/BrowserInputFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace velmora {

namespace {

bool IsDroppedType(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<const QMouseEvent *>(event)->button() == Qt::RightButton;
    default:
        return false;
    }
}

// Tab and Shift+Tab (Backtab), without Ctrl or Alt: the keys that move the focus along the tab
// order.
bool IsFocusMove(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto *key = static_cast<const QKeyEvent *>(event);
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

BrowserInputFilter::BrowserInputFilter(QWidget *browser, QObject *parent)
    : QObject(parent)
    , m_browser(browser)
{}

bool BrowserInputFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (IsDroppedType(event) && IsInsideBrowser(watched)) {
        // The page would move its own focus from link to link; the window moves it on to the
        // control before or after the browser, as it does for any control without keys of its
        // own for Tab.
        if (IsFocusMove(event) && m_browser->window()) {
            QCoreApplication::sendEvent(m_browser->window(), event);
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool BrowserInputFilter::IsInsideBrowser(QObject *watched) const
{
    if (!m_browser || !watched->isWidgetType()) {
        return false;
    }
    const auto *widget = static_cast<QWidget *>(watched);
    return widget == m_browser || m_browser->isAncestorOf(widget);
}

} // namespace velmora
