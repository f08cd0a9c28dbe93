#pragma once

#include <QPoint>
#include <QString>
#include <QVariant>

class QWebEnginePage;
class QWidget;

// Helpers for driving the real browser engine from Qt Test.
namespace WebTestSupport {

// Runs a script in the application's own world (it works while the page's own scripts are
// off) and waits for its result; an invalid value after the time-out (a script sent while a new
// document replaces the old one may never answer).
QVariant RunScript(QWebEnginePage *page, const QString &script, int timeoutMs = 5000);

// Asks the script again until it yields the expected value; false when the time is up.
bool WaitForScriptValue(QWebEnginePage *page,
                        const QString &script,
                        const QVariant &expected,
                        int timeoutMs = 15000);

// Clicks sent before the first paint are lost: waits until the page has painted content.
bool WaitForFirstPaint(QWebEnginePage *page, int timeoutMs = 10000);

// The centre of the first box of the element that the script expression yields (a link can wrap
// onto two lines), in view coordinates; (-1, -1) when there is no such element.
QPoint ElementCentre(QWebEnginePage *page, const QString &elementExpression);

int ScrollTop(QWebEnginePage *page);

// Saves a picture of the widget under the build folder's screenshots/ directory.
void SaveScreenshot(QWidget *widget, const QString &name);

} // namespace WebTestSupport
