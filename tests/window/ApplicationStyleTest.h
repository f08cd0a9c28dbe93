#pragma once

#include <QObject>

namespace velmora {

// The program's style: the colours of its push buttons in each state and of its group boxes.
class ApplicationStyleTest : public QObject
{
    Q_OBJECT

private slots:
    void buttonsShowTheirStateInGroundAndBorder_data();
    void buttonsShowTheirStateInGroundAndBorder();
    void groupBoxesAreFramedOnTheirOwnGround();
};

} // namespace velmora
