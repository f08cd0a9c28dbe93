/*
 * Helpers that drive the browser engine synchronously. RunScript sends a script and spins the
 * event loop until its callback answers or the time runs out. The waiting, element-centre and
 * scroll helpers build on it by evaluating small scripts, and the screenshot helper saves widget
 * pictures to the build's screenshot folder.
 */
#include "WebTestSupport.h"

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWidget>

#include <memory>
#include <optional>

namespace WebTestSupport {

QVariant RunScript(QWebEnginePage *page, const QString &script, int timeoutMs)
{
    // The callback may still run from the page's destructor: hold the result outside the stack.
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script,
                        QWebEngineScript::ApplicationWorld,
                        [result](const QVariant &value) { *result = value; });
    // qWaitFor processes events while waiting, which lets the callback run; on time-out an invalid
    // QVariant is returned.
    if (!QTest::qWaitFor([&result] { return result->has_value(); }, timeoutMs)) {
        return {};
    }
    return result->value_or(QVariant());
}

bool WaitForScriptValue(QWebEnginePage *page,
                        const QString &script,
                        const QVariant &expected,
                        int timeoutMs)
{
    // A script lost with the document it was sent to is asked again soon.
    constexpr int kAskAgainAfterMs = 1000;
    // Each attempt gives up after one second, so a lost script is sent again, while timeoutMs
    // bounds the whole wait; an invalid result never equals a valid expected value.
    return QTest::qWaitFor([&] { return RunScript(page, script, kAskAgainAfterMs) == expected; },
                           timeoutMs);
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
    // The script first scrolls the element's first box to the vertical middle of the viewport so
    // that a click lands on it, then measures it again in viewport coordinates.
    const QString script =
            QStringLiteral("(function() { const e = %1; if (!e) return [-1, -1];"
                           " let r = e.getClientRects()[0];"
                           " window.scrollBy(0, r.top + r.height / 2 - window.innerHeight / 2);"
                           " r = e.getClientRects()[0];"
                           " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                    .arg(elementExpression);
    const QVariantList centre = RunScript(page, script).toList();
    // A missing element gives [-1, -1], and a lost script gives an invalid value whose list is
    // empty; both end up as (-1, -1).
    if (centre.size() != 2) {
        return {-1, -1};
    }
    return {qRound(centre[0].toDouble()), qRound(centre[1].toDouble())};
}

int ScrollTop(QWebEnginePage *page)
{
    return qRound(RunScript(page, "window.scrollY").toDouble());
}

void SaveScreenshot(QWidget *widget, const QString &name)
{
    const QDir folder(QStringLiteral(VELMORA_SCREENSHOT_DIR));
    // Creates the folder if it is missing.
    folder.mkpath(".");
    widget->grab().save(folder.filePath(name + ".png"));
}

} // namespace WebTestSupport
