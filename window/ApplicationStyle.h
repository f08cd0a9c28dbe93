#pragma once

#include <QProxyStyle>

namespace velmora {

// The program's look over the Fusion style: lists that drop down as plain lists (so the location
// list shows its 40 rows and the credit lists their 20), and a quiet blue-grey for the group boxes
// and push buttons. Drawn by the style itself rather than through a style sheet, which would put
// every widget of the window through the style sheet's rule matching as it is made and painted.
class ApplicationStyle : public QProxyStyle
{
public:
    ApplicationStyle();

    int styleHint(StyleHint hint,
                  const QStyleOption *option,
                  const QWidget *widget,
                  QStyleHintReturn *returnData) const override;
    void drawPrimitive(PrimitiveElement element,
                       const QStyleOption *option,
                       QPainter *painter,
                       const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control,
                            const QStyleOptionComplex *option,
                            QPainter *painter,
                            const QWidget *widget) const override;
};

} // namespace velmora
