#include "window/ResultsBrowserPage.h"

#include "clients/ExtraAuthority.h"
#include "window/MemoryDocumentLoader.h"

#include <QSslCertificate>
#include <QWebEngineCertificateError>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace velmora {

namespace {

// Our look over the page's fixed text: the page links start below the last row of item blocks.
// Without it they begin beside the floated blocks, and "上一页" wraps at the page's right edge.
// The style is added from the application's own script world, which runs while the page's own
// scripts are switched off.
const QString kAddPagerBelowItemsStyle =
        QStringLiteral("(function () {"
                       "  var style = document.createElement('style');"
                       "  style.textContent = 'div[align=\"center\"] > "
                       "div[align=\"center\"] { clear: both; }';"
                       "  document.documentElement.appendChild(style);"
                       "})();");

QWebEngineScript PagerBelowItemsStyle()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("pager-below-items"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(kAddPagerBelowItemsStyle);
    return script;
}

bool IsBlankPage(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded) == u"about:blank";
}

} // namespace

ResultsBrowserPage::ResultsBrowserPage(Decider decide, Opener open, QObject *parent)
    : QWebEnginePage(parent)
    , m_decide(std::move(decide))
    , m_open(std::move(open))
    , m_loader(new MemoryDocumentLoader(this, BaseUrl(), kAddPagerBelowItemsStyle, this))
{
    connect(this,
            &QWebEnginePage::newWindowRequested,
            this,
            &ResultsBrowserPage::OnNewWindowRequested);
    connect(this, &QWebEnginePage::certificateError, this, &ResultsBrowserPage::OnCertificateError);
    scripts().insert(PagerBelowItemsStyle());
}

ResultsBrowserPage::~ResultsBrowserPage() = default;

void ResultsBrowserPage::TrustExtraAuthority(const std::string &caFile)
{
    m_extraAuthority = caFile.empty() ? nullptr : std::make_unique<ExtraAuthority>(caFile);
}

// The engine asks about a certificate that its own trust refused. It is taken only when the extra
// authority vouches for the whole chain and the host; verification is never switched off.
void ResultsBrowserPage::OnCertificateError(QWebEngineCertificateError error)
{
    std::vector<std::string> chain;
    for (const QSslCertificate &certificate : error.certificateChain()) {
        chain.push_back(certificate.toDer().toStdString());
    }
    const std::string host = error.url().host().toStdString();
    if (error.isOverridable() && m_extraAuthority && m_extraAuthority->Issued(chain, host)) {
        error.acceptCertificate();
    } else {
        error.rejectCertificate();
    }
}

QUrl ResultsBrowserPage::BaseUrl()
{
    return QUrl(QStringLiteral("http://localhost/"));
}

void ResultsBrowserPage::ShowHtml(const QByteArray &html)
{
    m_loader->Load(html);
}

void ResultsBrowserPage::ShowBlank()
{
    m_loader->Cancel();
    setUrl(QUrl(QStringLiteral("about:blank")));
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
    if (m_decide(url)) {
        m_open(url);
    }
}

} // namespace velmora
