#include "window/ApplicationLook.h"

#include <QApplication>
#include <QStyleFactory>

namespace {

// Lists drop down as plain lists, so the location list shows its 40 rows and the credit lists
// their 20; the rest is a quiet blue-grey look for the group boxes and buttons.
constexpr const char *kStyleSheet = R"(
QComboBox { combobox-popup: 0; }
QGroupBox {
    border: 1px solid #b4c3d6;
    border-radius: 3px;
    background-color: #f4f7fb;
}
QPushButton {
    border: 1px solid #7f9db9;
    border-radius: 4px;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
                                      stop: 0 #ffffff, stop: 1 #dce6f3);
}
QPushButton:hover { background-color: #eaf2fd; }
QPushButton:pressed { background-color: #c9d9ee; }
QPushButton:focus { border-color: #3c7fd1; }
QPushButton:disabled { border-color: #c0c8d2; background-color: #eceff3; }
)";

} // namespace

void ApplicationLook::Apply(QApplication &application)
{
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setStyleSheet(QString::fromUtf8(kStyleSheet));
}
