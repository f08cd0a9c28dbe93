#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace velmora {

// Shows the window's warnings. By default each is a modal message box owned by the window, with
// the warning icon and one OK button, and Show returns once the user has closed it. The showing
// is a function, so tests can see every warning as it is given, without a modal loop.
class WarningPresenter
{
public:
    using ShowFunction =
            std::function<void(QWidget *owner, const QString &text, const QString &caption)>;

    // Shows a modal message box.
    WarningPresenter();
    explicit WarningPresenter(ShowFunction show);

    void Show(QWidget *owner, const QString &text, const QString &caption) const;

private:
    ShowFunction m_show;
};

} // namespace velmora
