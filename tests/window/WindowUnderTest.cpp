/*
 * Builds the program's MainWindow with an opener and a warning presenter that record into this
 * object's lists instead of acting, and then shows it. Tests read the window through its caption,
 * its browser and controls looked up by object name. Free functions supply the sandbox's
 * deployment and the captions the window shows when idle or busy.
 */
#include "WindowUnderTest.h"

#include "sandbox/SandboxServer.h"

#include <QWebEngineView>

namespace velmora {

WindowUnderTest::WindowUnderTest(const Deployment &deployment)
{
    m_window = std::make_unique<MainWindow>(
            deployment,
            UrlOpener([this](const QUrl &url) {
                // Returns true, reporting every address as opened.
                m_opened << url;
                return true;
            }),
            WarningPresenter([this](QWidget *owner, const QString &text, const QString &caption) {
                m_warnings << Warning{owner, text, caption};
            }));
    m_window->show();
}

WindowUnderTest::~WindowUnderTest() = default;

QWebEngineView *WindowUnderTest::Browser() const
{
    return Control<QWebEngineView>("WebBrowser1");
}

QString WindowUnderTest::Caption() const
{
    return m_window->windowTitle();
}

void WindowUnderTest::ClearSeen()
{
    m_opened.clear();
    m_warnings.clear();
}

void WindowUnderTest::Destroy()
{
    m_window.reset();
}

QWidget *WindowUnderTest::NamedControl(const char *name, const QMetaObject &type) const
{
    // findChildren searches all descendants, not only direct children. A control with the right
    // name but another class is skipped in favour of a later one of the right class or a subclass.
    for (QWidget *control : m_window->findChildren<QWidget *>(QString::fromLatin1(name))) {
        if (type.cast(control)) {
            return control;
        }
    }
    // qFatal aborts, so the function never falls off its end.
    qFatal("the window has no control %s of type %s", name, type.className());
}

Deployment SandboxDeployment(const SandboxServer &sandbox)
{
    // The site root, configuration path and rank image base come from the sandbox; the other three
    // values are fixed.
    return Deployment{sandbox.SiteRoot(),
                      sandbox.ConfigPath(),
                      "velmorapub",
                      "80726415",
                      "http://publisher.example/",
                      sandbox.RankImageBase()};
}

QString IdleCaptionStart()
{
    return QStringLiteral("VelmoraV7.2 （购物交流群：");
}

QString BusyCaption()
{
    return QStringLiteral("正在搜索商品,请稍等......");
}

} // namespace velmora
