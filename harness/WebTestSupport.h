#pragma once

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QWebEnginePage;
class QWidget;

namespace velmora {

// Helpers for driving the real browser engine from Qt Test.
namespace WebTestSupport {

// Runs the event loop until done() holds or the time is up; false then. Unlike QTest::qWaitFor,
// it never sleeps: the browser engine shares the main thread and is held up by every pause.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs = 15000);

// Runs a script in the application's own world (it works while the page's own scripts are
// off) and waits for its result; an invalid value after the time-out (a script sent while a new
// document replaces the old one may never answer).
QVariant RunScript(QWebEnginePage *page, const QString &script, int timeoutMs = 5000);

// Asks the script again until it yields the expected value; false when the time is up.
bool WaitForScriptValue(QWebEnginePage *page,
                        const QString &script,
                        const QVariant &expected,
                        int timeoutMs = 15000);

// Marks the page's current document (in the application's script world, which every document
// has afresh), so that a wait can tell it from the next one.
bool MarkDocument(QWebEnginePage *page);

// Asks the script again, in a document that is not marked, until it yields the expected value.
bool WaitForNewDocument(QWebEnginePage *page,
                        const QString &script,
                        const QVariant &expected,
                        int timeoutMs = 15000);

// Clicks sent before the first paint are lost: waits until the page has painted content.
bool WaitForFirstPaint(QWebEnginePage *page, int timeoutMs = 10000);

// The centre of the first box of the element that the script expression yields (a link can wrap
// onto two lines), in view coordinates; (-1, -1) when there is no such element.
QPoint ElementCentre(QWebEnginePage *page, const QString &elementExpression);

int ScrollTop(QWebEnginePage *page);

// An expression for the first link whose text is exactly this.
QString LinkWithText(const QString &text);

// Saves a picture of the widget under the build folder's screenshots/ directory.
void SaveScreenshot(QWidget *widget, const QString &name);

// Counts the events of each type that reach a widget, past the application's event filters:
// what an application filter drops is never counted.
class ReceivedEvents : public QObject
{
public:
    explicit ReceivedEvents(QWidget *widget);
    ~ReceivedEvents() override;

    int Count(QEvent::Type type) const { return m_counts.value(type); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_widget;
    QHash<QEvent::Type, int> m_counts;
};

} // namespace WebTestSupport

} // namespace velmora
