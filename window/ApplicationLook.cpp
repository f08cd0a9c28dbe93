#include "window/ApplicationLook.h"

#include "window/ApplicationStyle.h"
#include "window/WindowDesign.h"

#include <QApplication>
#include <QFont>

namespace velmora {

void ApplicationLook::Apply(QApplication &application)
{
    application.setStyle(new ApplicationStyle);
    // The window's font for every widget, so that nothing is first measured in a face without
    // Chinese glyphs; messages in Chinese get this face's simplified forms too.
    QFont font(QString::fromUtf8(WindowDesign::kWindowFontFamily));
    font.setPixelSize(WindowDesign::kWindowFontPixels);
    QApplication::setFont(font);
}

} // namespace velmora
