/*
 * Table-driven checks that the opener passes an address to its function only for http or https
 * addresses with a host, and that Open returns false when that function reports a failure.
 */
#include "UrlOpenerTest.h"

#include "window/UrlOpener.h"

#include <QTest>

namespace velmora {

void UrlOpenerTest::onlyWebAddressesWithAHostAreHandedOn_data()
{
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<bool>("handedOn");
    QTest::newRow("http") << QUrl("http://item.example/i?id=1") << true;
    QTest::newRow("https") << QUrl("https://shop.example/") << true;
    // The scheme is matched without regard to case.
    QTest::newRow("upper-case scheme") << QUrl("HTTP://item.example/") << true;
    QTest::newRow("ftp") << QUrl("ftp://files.example/x") << false;
    QTest::newRow("file") << QUrl("file:///etc/passwd") << false;
    QTest::newRow("script") << QUrl("javascript:alert(1)") << false;
    QTest::newRow("mail") << QUrl("mailto:someone@example.com") << false;
    // A web scheme alone is not enough: without a host the address is refused.
    QTest::newRow("no host") << QUrl("http:///path") << false;
    QTest::newRow("relative") << QUrl("/item?id=1") << false;
    QTest::newRow("empty") << QUrl() << false;
    // The row expects an address whose host holds a space to be refused.
    QTest::newRow("invalid") << QUrl("http://exa mple.com/") << false;
}

void UrlOpenerTest::onlyWebAddressesWithAHostAreHandedOn()
{
    QFETCH(QUrl, address);
    QFETCH(bool, handedOn);
    QList<QUrl> opened;
    const UrlOpener opener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    QCOMPARE(opener.Open(address), handedOn);
    // Beyond the return value, the function must get exactly the one address when accepted and
    // nothing when refused.
    QCOMPARE(opened, handedOn ? QList<QUrl>{address} : QList<QUrl>{});
}

void UrlOpenerTest::aFailedOpeningIsReported()
{
    const UrlOpener opener([](const QUrl &) { return false; });
    // The opener passes on the function's false even for an address it accepts.
    QVERIFY(!opener.Open(QUrl("http://item.example/")));
}

} // namespace velmora
