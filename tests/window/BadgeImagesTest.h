#pragma once

#include <QObject>

namespace velmora {

// The credit lists' badge images: kind and count of symbols by level.
class BadgeImagesTest : public QObject
{
    Q_OBJECT

private slots:
    void badgeImagesShowTheirLevels();
};

} // namespace velmora
