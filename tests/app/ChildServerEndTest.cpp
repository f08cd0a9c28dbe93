#include "app/ChildServer.h"
#include "app/DemoSandbox.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace velmora {

// The program learns of its sandbox's end while its window is open, however the sandbox ends by
// itself; a stop of its own is no such end.
class ChildServerEndTest : public QObject
{
    Q_OBJECT

private slots:

    void TellsOnceWhenTheSandboxEndsByItself_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("told");
        QTest::newRow("stopped") << SIGTERM << 1;
        QTest::newRow("killed") << SIGKILL << 1;
        QTest::newRow("stopped by the program") << 0 << 0;
    }

    void TellsOnceWhenTheSandboxEndsByItself()
    {
        QFETCH(int, signal);
        QFETCH(int, told);
        DemoSandbox sandbox(VELMORA_SANDBOX_EXECUTABLE, {}, std::chrono::seconds(10));
        QCOMPARE(QString::fromStdString(sandbox.Start()), QString());
        QSignalSpy ended(&sandbox.Server(), &ChildServer::Ended);
        QCoreApplication::processEvents();
        QCOMPARE(ended.size(), 0);

        if (signal != 0) {
            QCOMPARE(::kill(sandbox.ProcessId(), signal), 0);
            QVERIFY(ended.wait());
        } else {
            sandbox.Stop();
            QCOMPARE(sandbox.ProcessId(), 0);
        }
        // Whatever comes after is not told again.
        QTest::qWait(100);
        QCOMPARE(ended.size(), told);
    }
};

} // namespace velmora

QTEST_GUILESS_MAIN(velmora::ChildServerEndTest)
#include "ChildServerEndTest.moc"
