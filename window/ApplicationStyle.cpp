/*
 * Puts the program's colours over Fusion through a proxy style that overrides three hooks. Combo
 * box popups are turned into plain lists. Push button panels and group box frames are painted as
 * filled rounded boxes by DrawRoundedBox, with the fill and border picked from the option's state
 * flags. Everything else falls through to Fusion, which also still draws a group box's title and
 * check box.
 */
#include "window/ApplicationStyle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

namespace velmora {

namespace {

constexpr QRgb kGroupBoxBorder = qRgb(0xb4, 0xc3, 0xd6);
constexpr QRgb kGroupBoxGround = qRgb(0xf4, 0xf7, 0xfb);
constexpr qreal kGroupBoxRadius = 3;

constexpr QRgb kButtonBorder = qRgb(0x7f, 0x9d, 0xb9);
constexpr QRgb kButtonFocusBorder = qRgb(0x3c, 0x7f, 0xd1);
constexpr QRgb kButtonDisabledBorder = qRgb(0xc0, 0xc8, 0xd2);
constexpr QRgb kButtonGroundTop = qRgb(0xff, 0xff, 0xff);
constexpr QRgb kButtonGroundBottom = qRgb(0xdc, 0xe6, 0xf3);
constexpr QRgb kButtonHoverGround = qRgb(0xea, 0xf2, 0xfd);
constexpr QRgb kButtonPressedGround = qRgb(0xc9, 0xd9, 0xee);
constexpr QRgb kButtonDisabledGround = qRgb(0xec, 0xef, 0xf3);
constexpr qreal kButtonRadius = 4;

// A box with a one-pixel border, its corners rounded, filled with the ground.
void DrawRoundedBox(QPainter *painter,
                    const QRect &rect,
                    qreal radius,
                    const QColor &border,
                    const QBrush &ground)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(border, 1));
    painter->setBrush(ground);
    // The line runs through the middle of the outer pixels.
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter->restore();
}

QBrush ButtonGround(const QStyleOption &option)
{
    // The checks run in priority order: disabled beats pressed, pressed beats hover, and only an
    // idle enabled button gets the gradient. For example, a checked (State_On) button under the
    // mouse is filled with the pressed colour.
    if (!(option.state & QStyle::State_Enabled)) {
        return QColor(kButtonDisabledGround);
    }
    if (option.state & (QStyle::State_Sunken | QStyle::State_On)) {
        return QColor(kButtonPressedGround);
    }
    if (option.state & QStyle::State_MouseOver) {
        return QColor(kButtonHoverGround);
    }
    // The gradient runs from the button's top edge to its bottom edge in the painter's
    // coordinates, so it spans the button whatever its height.
    QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
    gradient.setColorAt(0, QColor(kButtonGroundTop));
    gradient.setColorAt(1, QColor(kButtonGroundBottom));
    return gradient;
}

QColor ButtonBorder(const QStyleOption &option)
{
    // Disabled is tested first, so a disabled button keeps the grey border even while it has the
    // focus.
    if (!(option.state & QStyle::State_Enabled)) {
        return QColor(kButtonDisabledBorder);
    }
    if (option.state & QStyle::State_HasFocus) {
        return QColor(kButtonFocusBorder);
    }
    return QColor(kButtonBorder);
}

} // namespace

ApplicationStyle::ApplicationStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{}

int ApplicationStyle::styleHint(StyleHint hint,
                                const QStyleOption *option,
                                const QWidget *widget,
                                QStyleHintReturn *returnData) const
{
    if (hint == SH_ComboBox_Popup) {
        // Zero makes a combo box drop down as a plain list below itself rather than a menu placed
        // over the current item, and only then does setMaxVisibleItems limit the rows shown.
        return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ApplicationStyle::drawPrimitive(PrimitiveElement element,
                                     const QStyleOption *option,
                                     QPainter *painter,
                                     const QWidget *widget) const
{
    // Only push buttons are redrawn; other widgets that draw this panel keep Fusion's look.
    if (element == PE_PanelButtonCommand && qobject_cast<const QPushButton *>(widget)) {
        DrawRoundedBox(
                painter, option->rect, kButtonRadius, ButtonBorder(*option), ButtonGround(*option));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ApplicationStyle::drawComplexControl(ComplexControl control,
                                          const QStyleOptionComplex *option,
                                          QPainter *painter,
                                          const QWidget *widget) const
{
    // The cast yields null when the option is not a group box option; such a call goes to Fusion
    // unchanged.
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control == CC_GroupBox && box) {
        DrawRoundedBox(painter,
                       option->rect,
                       kGroupBoxRadius,
                       QColor(kGroupBoxBorder),
                       QColor(kGroupBoxGround));
        // A title or check box, where a box has one, over the ground.
        QStyleOptionGroupBox rest = *box;
        // A copy with the frame sub-control removed, so Fusion does not draw its own frame over
        // the rounded box. The caller's option is left untouched.
        rest.subControls &= ~SC_GroupBoxFrame;
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

} // namespace velmora
