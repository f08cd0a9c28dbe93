#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace velmora {

// Keeps the keyboard and the right mouse button away from the embedded browser: installed on
// the application, it drops key presses and releases, input-method events, context menus and
// right-button presses, releases and double clicks aimed at the browser or any widget inside it
// (the engine delivers input to an inner widget that it may replace at any time). Left clicks,
// the wheel and shortcut overrides pass. Tab and Shift+Tab still move the focus out of the
// browser along the window's tab order, so the keyboard is never trapped in the page.
class BrowserInputFilter : public QObject
{
    Q_OBJECT

public:
    explicit BrowserInputFilter(QWidget *browser, QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool IsInsideBrowser(QObject *watched) const;

    QPointer<QWidget> m_browser;
};

} // namespace velmora
