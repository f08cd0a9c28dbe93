#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QVariant;
class QWebEnginePage;

namespace velmora {

// Reports when a page shows a results page: a document with the pager's links that has loaded,
// pictures included (its load event has fired), and has had its first contentful paint. It asks
// the page, in the application's script world (the program's page runs no script of its own),
// at each loadFinished; while such a document has loaded but not yet painted, every few
// milliseconds; and while it finds none, every 50 ms, since a load that starts while another is
// under way has no loadFinished of its own. The start-up probe of the program, the floor program
// and the soak all end a results page at this same point.
class ResultsPageWatch : public QObject
{
public:
    // Called once per watch with the page's count of item rows.
    using Shown = std::function<void(int itemRows)>;

    // extraCondition: a script expression the document must also meet (for instance, that it is
    // not a document marked before); empty for none.
    ResultsPageWatch(QWebEnginePage *page, Shown shown, const QString &extraCondition = {});

    // Watches for the next results page, after one was reported or to start over.
    void Rearm();

private:
    void Ask();
    void Answered(const QVariant &state);

    QWebEnginePage *m_page;
    Shown m_shown;
    QString m_script;
    bool m_armed = true;
    bool m_asking = false;
    bool m_loadedWhileAsking = false;
};

} // namespace velmora
