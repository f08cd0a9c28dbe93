/*
 * A QLabel that turns a left press and release on itself into Clicked and reports mouse moves and
 * the mouse leaving as signals. Its text colour is set through the palette's WindowText role.
 */
#include "window/LinkLabel.h"

#include "window/WindowDesign.h"

#include <QMouseEvent>
#include <QPalette>

namespace velmora {

LinkLabel::LinkLabel(QWidget *parent)
    : QLabel(parent)
{
    // Mouse tracking lets move events, and so MouseMoved, arrive without any button held down.
    setMouseTracking(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetColour(WindowDesign::kLinkColour);
}

void LinkLabel::SetHighlighted(bool highlighted)
{
    if (highlighted) {
        setCursor(Qt::PointingHandCursor);
    }
    SetColour(highlighted ? WindowDesign::kLinkHighlightColour : WindowDesign::kLinkColour);
}

void LinkLabel::SetColour(QRgb colour)
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor::fromRgb(colour));
    setPalette(colours);
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press and a left release inside the label, so a press dragged out and
    // released elsewhere emits nothing.
    const bool click = m_pressed && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    // Emitted last, after the press state is cleared and QLabel has handled the release.
    if (click) {
        emit Clicked();
    }
}

void LinkLabel::mouseMoveEvent(QMouseEvent *event)
{
    QLabel::mouseMoveEvent(event);
    emit MouseMoved();
}

void LinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit MouseLeft();
}

} // namespace velmora
