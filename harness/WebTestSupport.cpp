#include "harness/WebTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWidget>

#include <memory>
#include <optional>

namespace velmora {

namespace WebTestSupport {

bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // Often enough that a wait ends soon after its event; the loop sleeps only in between.
    constexpr int kCheckEveryMs = 5;
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    check.start(kCheckEveryMs);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

QVariant RunScript(QWebEnginePage *page, const QString &script, int timeoutMs)
{
    // The callback may still run from the page's destructor: hold the result outside the stack.
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script,
                        QWebEngineScript::ApplicationWorld,
                        [result](const QVariant &value) { *result = value; });
    if (!WaitUntil([&result] { return result->has_value(); }, timeoutMs)) {
        return {};
    }
    return result->value_or(QVariant());
}

bool WaitForScriptValue(QWebEnginePage *page,
                        const QString &script,
                        const QVariant &expected,
                        int timeoutMs)
{
    // A script sent while a new document takes the old one's place is lost without an answer,
    // and a busy engine may answer late: it is asked again once every earlier asking has been
    // answered, or after a while, and any answer counts. State outlives this call (see RunScript).
    constexpr int kAskAgainAfterMs = 250;

    struct Asking
    {
        bool matched = false;
        int unanswered = 0;
    };

    auto asking = std::make_shared<Asking>();
    const auto ask = [&] {
        ++asking->unanswered;
        page->runJavaScript(script,
                            QWebEngineScript::ApplicationWorld,
                            [asking, expected](const QVariant &value) {
                                --asking->unanswered;
                                asking->matched = asking->matched || value == expected;
                            });
    };
    QElapsedTimer clock;
    clock.start();
    while (!asking->matched && clock.elapsed() < timeoutMs) {
        ask();
        // Ends early once every asking has been answered; time is checked above.
        WaitUntil([&] { return asking->matched || asking->unanswered == 0; }, kAskAgainAfterMs);
    }
    return asking->matched;
}

bool MarkDocument(QWebEnginePage *page)
{
    return RunScript(page, "window.seenByTheTest = true") == QVariant(true);
}

bool WaitForNewDocument(QWebEnginePage *page,
                        const QString &script,
                        const QVariant &expected,
                        int timeoutMs)
{
    return WaitForScriptValue(
            page, "window.seenByTheTest ? undefined : (" + script + ")", expected, timeoutMs);
}

bool WaitForFirstPaint(QWebEnginePage *page, int timeoutMs)
{
    return WaitForScriptValue(page,
                              "performance.getEntriesByName('first-contentful-paint').length > 0",
                              true,
                              timeoutMs);
}

QPoint ElementCentre(QWebEnginePage *page, const QString &elementExpression)
{
    const QString script =
            QStringLiteral("(function() { const e = %1; if (!e) return [-1, -1];"
                           " let r = e.getClientRects()[0];"
                           " window.scrollBy(0, r.top + r.height / 2 - window.innerHeight / 2);"
                           " r = e.getClientRects()[0];"
                           " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                    .arg(elementExpression);
    const QVariantList centre = RunScript(page, script).toList();
    if (centre.size() != 2) {
        return {-1, -1};
    }
    return {qRound(centre[0].toDouble()), qRound(centre[1].toDouble())};
}

int ScrollTop(QWebEnginePage *page)
{
    return qRound(RunScript(page, "window.scrollY").toDouble());
}

QString LinkWithText(const QString &text)
{
    QString quoted = text;
    quoted.replace('\\', "\\\\").replace('\'', "\\'");
    return QStringLiteral("Array.from(document.querySelectorAll('a'))"
                          ".find(a => a.textContent === '%1')")
            .arg(quoted);
}

void SaveScreenshot(QWidget *widget, const QString &name)
{
    const QDir folder(QStringLiteral(VELMORA_SCREENSHOT_DIR));
    folder.mkpath(".");
    widget->grab().save(folder.filePath(name + ".png"));
}

ReceivedEvents::ReceivedEvents(QWidget *widget)
    : m_widget(widget)
{
    m_widget->installEventFilter(this);
}

ReceivedEvents::~ReceivedEvents()
{
    if (m_widget) {
        m_widget->removeEventFilter(this);
    }
}

bool ReceivedEvents::eventFilter(QObject *watched, QEvent *event)
{
    ++m_counts[event->type()];
    return QObject::eventFilter(watched, event);
}

} // namespace WebTestSupport

} // namespace velmora
