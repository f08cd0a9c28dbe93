/*
 * Sends each warning through a stored function, which by default runs a blocking warning box and
 * otherwise is whatever the caller passed in.
 */
#include "window/WarningPresenter.h"

#include <QMessageBox>

namespace velmora {

namespace {

void ShowMessageBox(QWidget *owner, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, owner);
    // exec blocks until the user closes the box.
    box.exec();
}

} // namespace

WarningPresenter::WarningPresenter()
    : m_show(ShowMessageBox)
{}

WarningPresenter::WarningPresenter(ShowFunction show)
    : m_show(std::move(show))
{}

void WarningPresenter::Show(QWidget *owner, const QString &text, const QString &caption) const
{
    // An empty function passed to the constructor makes Show do nothing.
    if (m_show) {
        m_show(owner, text, caption);
    }
}

} // namespace velmora
