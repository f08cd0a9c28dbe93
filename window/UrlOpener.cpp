/*
 * Hands an address to an open function, the desktop's handler through QDesktopServices by default,
 * only when it is an http or https address with a host.
 */
#include "window/UrlOpener.h"

#include <QDesktopServices>

namespace velmora {

UrlOpener::UrlOpener()
    : m_open([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{}

UrlOpener::UrlOpener(OpenFunction open)
    : m_open(std::move(open))
{}

bool UrlOpener::Open(const QUrl &url) const
{
    // False without calling the function for a non-web address or an empty function; otherwise the
    // function's own answer.
    return IsWebAddress(url) && m_open && m_open(url);
}

bool UrlOpener::IsWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace velmora
