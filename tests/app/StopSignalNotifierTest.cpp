/*
 * Checks that a StopSignalNotifier, while it exists, catches SIGINT, SIGTERM and SIGHUP raised in
 * the process and reports each one through StopRequested, which is observed with QSignalSpy::wait.
 * wait runs the event loop until the signal arrives or the wait times out. A second test checks
 * that destroying the notifier puts all three signals back to their default actions.
 */
#include "app/StopSignalNotifier.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace velmora {

class StopSignalNotifierTest : public QObject
{
    Q_OBJECT

private slots:

    void HandsEachStopSignalToTheMainThread_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void HandsEachStopSignalToTheMainThread()
    {
        QFETCH(int, signal);
        StopSignalNotifier notifier;
        QSignalSpy stopRequested(&notifier, &StopSignalNotifier::StopRequested);
        // Without the notifier this would end the test.
        QCOMPARE(std::raise(signal), 0);
        QVERIFY(stopRequested.wait());
        QCOMPARE(stopRequested.size(), 1);
        // The signal's one argument is the number that was raised, so each row checks which signal
        // was reported, not just that one was.
        QCOMPARE(stopRequested.at(0).at(0).toInt(), signal);
    }

    void RestoresTheDefaultActionsWhenItGoes()
    {
        {
            StopSignalNotifier notifier;
        }
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction action = {};
            QCOMPARE(::sigaction(signal, nullptr, &action), 0);
            // SIG_DFL means a later raise would end the process again, so the notifier must leave
            // no handler of its own behind.
            QVERIFY(action.sa_handler == SIG_DFL);
        }
    }
};

} // namespace velmora

QTEST_GUILESS_MAIN(velmora::StopSignalNotifierTest)
#include "StopSignalNotifierTest.moc"
