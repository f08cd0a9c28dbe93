#pragma once

#include <QObject>

namespace velmora {

// The opener is the last check before an address leaves the program for the system's browser:
// whatever the page and the window's logic let through, only web addresses with a host go on.
class UrlOpenerTest : public QObject
{
    Q_OBJECT

private slots:
    void onlyWebAddressesWithAHostAreHandedOn_data();
    void onlyWebAddressesWithAHostAreHandedOn();
    void aFailedOpeningIsReported();
};

} // namespace velmora
