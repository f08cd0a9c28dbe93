#pragma once

#include <QUrl>

#include <functional>

namespace velmora {

// Opens addresses in the system's web browser. Only http and https addresses with a host are
// handed on; anything else is refused. The opening itself is a function, so tests can watch
// what would be opened without launching a browser.
class UrlOpener
{
public:
    using OpenFunction = std::function<bool(const QUrl &)>;

    // Uses the desktop's default web browser.
    UrlOpener();
    explicit UrlOpener(OpenFunction open);

    // False when the address is refused or could not be opened.
    bool Open(const QUrl &url) const;
    static bool IsWebAddress(const QUrl &url);

private:
    OpenFunction m_open;
};

} // namespace velmora
