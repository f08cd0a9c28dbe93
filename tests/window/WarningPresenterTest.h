#pragma once

#include <QObject>

namespace velmora {

// The program's warnings as the user sees them: a modal message box owned by the window.
class WarningPresenterTest : public QObject
{
    Q_OBJECT

private slots:
    void theDefaultShowsAModalWarningBoxOwnedByTheWindow();
    void aGivenFunctionSeesEachWarning();
};

} // namespace velmora
