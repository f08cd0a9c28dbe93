#include "window/ResultsBrowserPage.h"

#include "window/UrlOpener.h"

#include <QWebEngineNewWindowRequest>

namespace {

bool IsBlankPage(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded) == u"about:blank";
}

} // namespace

ResultsBrowserPage::ResultsBrowserPage(Decider decide, Opener open, QObject *parent)
    : QWebEnginePage(parent)
    , m_decide(std::move(decide))
    , m_open(std::move(open))
{
    connect(this,
            &QWebEnginePage::newWindowRequested,
            this,
            &ResultsBrowserPage::OnNewWindowRequested);
}

bool ResultsBrowserPage::acceptNavigationRequest(const QUrl &url,
                                                 NavigationType type,
                                                 bool isMainFrame)
{
    if (!isMainFrame) {
        return false;
    }
    if (type == NavigationTypeTyped) {
        // Only the program itself starts these: a document from memory, or the blank page.
        if (url.scheme() == u"data") {
            return true;
        }
        return IsBlankPage(url) && m_decide(url);
    }
    if (type == NavigationTypeLinkClicked) {
        DecideClickLater(url);
    }
    return false;
}

QWebEnginePage *ResultsBrowserPage::createWindow(WebWindowType)
{
    // The address arrives through newWindowRequested; the page never opens a window itself.
    return nullptr;
}

void ResultsBrowserPage::OnNewWindowRequested(QWebEngineNewWindowRequest &request)
{
    if (request.isUserInitiated()) {
        DecideClickLater(request.requestedUrl());
    }
}

void ResultsBrowserPage::DecideClickLater(const QUrl &url)
{
    QMetaObject::invokeMethod(
            this, [this, url] { DecideClick(url); }, Qt::QueuedConnection);
}

void ResultsBrowserPage::DecideClick(const QUrl &url)
{
    if (m_decide(url) && UrlOpener::IsWebAddress(url)) {
        m_open(url);
    }
}
