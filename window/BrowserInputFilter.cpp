#include "window/BrowserInputFilter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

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

} // namespace

BrowserInputFilter::BrowserInputFilter(QWidget *browser, QObject *parent)
    : QObject(parent)
    , m_browser(browser)
{}

bool BrowserInputFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (IsDroppedType(event) && IsInsideBrowser(watched)) {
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
