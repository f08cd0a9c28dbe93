#pragma once

#include <QWebEnginePage>

#include <functional>
#include <memory>
#include <string>

class QWebEngineCertificateError;
class QWebEngineNewWindowRequest;

namespace velmora {

class ExtraAuthority;
class MemoryDocumentLoader;

// The page of the results browser. Its own documents (loaded from memory) go through unasked;
// every other navigation is put to a decider first:
// - "about:blank", loaded by the program, navigates when the decider lets it go on;
// - a link the user clicks, in the page or into a new window, never navigates the page: it is
//   refused at once and then put to the decider; when the decider lets it go on, the page hands
//   it to the opener (the system's web browser, which takes web addresses only: UrlOpener).
//   Deciding after the engine has let go keeps the decider free to load a new document, open a
//   message box or wait for the network;
// - anything the page would do on its own (redirects, frames, form posts, history moves) is
//   refused without asking.
// Its documents come from memory under the base address http://localhost/ (remote http pictures
// load only under an http base address), whatever their size; each gets one style rule of ours.
// A picture or badge over https whose certificate the engine does not trust loads only when the
// deployment's extra authority issued it for its host (TrustExtraAuthority); every other
// certificate error stays refused.
class ResultsBrowserPage : public QWebEnginePage
{
    Q_OBJECT

public:
    // True lets the navigation go on.
    using Decider = std::function<bool(const QUrl &)>;
    using Opener = std::function<void(const QUrl &)>;

    ResultsBrowserPage(Decider decide, Opener open, QObject *parent = nullptr);
    ~ResultsBrowserPage() override;

    static QUrl BaseUrl();

    // Makes the UTF-8 text the page's document, byte for byte as given.
    void ShowHtml(const QByteArray &html);
    // Navigates to about:blank (when the decider lets it go on).
    void ShowBlank();

    // The authorities (a PEM file, Deployment::caFile) whose certificates the page takes besides
    // the ones the engine trusts; empty for none.
    void TrustExtraAuthority(const std::string &caFile);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    void OnNewWindowRequested(QWebEngineNewWindowRequest &request);
    void OnCertificateError(QWebEngineCertificateError error);
    void DecideClickLater(const QUrl &url);
    void DecideClick(const QUrl &url);

    Decider m_decide;
    Opener m_open;
    MemoryDocumentLoader *m_loader;
    std::unique_ptr<const ExtraAuthority> m_extraAuthority;
};

} // namespace velmora
