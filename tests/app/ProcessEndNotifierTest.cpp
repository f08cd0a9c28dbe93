#include "app/DemoSandbox.h"
#include "app/ProcessEndNotifier.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace velmora {

// The program learns of its sandbox's end while its window is open, however the sandbox ends.
class ProcessEndNotifierTest : public QObject
{
    Q_OBJECT

private slots:

    void TellsOnceWhenTheSandboxEnds_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("stopped") << SIGTERM;
        QTest::newRow("killed") << SIGKILL;
    }

    void TellsOnceWhenTheSandboxEnds()
    {
        QFETCH(int, signal);
        DemoSandbox sandbox(VELMORA_SANDBOX_EXECUTABLE, {}, std::chrono::seconds(10));
        QCOMPARE(QString::fromStdString(sandbox.Start()), QString());
        ProcessEndNotifier notifier(sandbox.ProcessFd());
        QSignalSpy ended(&notifier, &ProcessEndNotifier::Ended);
        QCoreApplication::processEvents();
        QCOMPARE(ended.size(), 0);

        QCOMPARE(::kill(sandbox.ProcessId(), signal), 0);
        QVERIFY(ended.wait());
        // The descriptor stays readable; it is told once all the same.
        QCoreApplication::processEvents();
        QCOMPARE(ended.size(), 1);
    }
};

} // namespace velmora

QTEST_GUILESS_MAIN(velmora::ProcessEndNotifierTest)
#include "ProcessEndNotifierTest.moc"
