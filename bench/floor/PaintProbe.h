#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWebEnginePage;

namespace velmora {

// Ends the process when the first results page is shown (ResultsPageWatch: loaded, pictures
// included, and painted): prints the times since it was made, then leaves with _exit, so that
// the toolkit's tear-down is not part of a start-up figure. Shared by the floor program and the
// start-up probe of the program, which end at the same point. Gives up with exit status 1 after
// a minute.
class PaintProbe : public QObject
{
public:
    PaintProbe(); // the clock starts here: make it first thing in main

    // Keep the process this long after the paint (for the memory sampler).
    void SetHold(int milliseconds) { m_holdMs = milliseconds; }

    // Call once the application object exists.
    void Watch(QWebEnginePage *page);

private:
    void Painted();

    QElapsedTimer m_clock;
    qint64 m_loadFinishedMs = -1; // the last loadFinished
    int m_holdMs = 0;
};

} // namespace velmora
