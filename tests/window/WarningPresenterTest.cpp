/*
 * Checks the warning presenter two ways: by default it shows a real message box, which an
 * application-wide event filter records when it is first shown and closes with OK through a queued
 * call; with a given function, that function gets each warning's owner, text and caption and no
 * box appears. The filter has to be installed before Show, because Show blocks in the box's modal
 * loop until the box closes.
 */
#include "WarningPresenterTest.h"

#include "window/WarningPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <optional>

namespace velmora {

namespace {

struct SeenBox
{
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget *owner = nullptr;
    // Whether the box blocks input to every window, not just its owner.
    bool applicationModal = false;
};

// Records the first message box to be shown and then closes it with its OK button, as a user
// would, from within the box's own modal loop.
class BoxCloser : public QObject
{
public:
    std::optional<SeenBox> seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        // Only the first Show event of a message box is recorded.
        if (box && event->type() == QEvent::Show && !seen) {
            seen = SeenBox{box->text(),
                           box->windowTitle(),
                           box->icon(),
                           box->standardButtons(),
                           box->parentWidget(),
                           box->windowModality() == Qt::ApplicationModal};
            // Queued, so the click runs once the box's modal loop processes events rather than
            // inside the Show event.
            QMetaObject::invokeMethod(
                    box,
                    [box] {
                        if (QAbstractButton *ok = box->button(QMessageBox::Ok)) {
                            ok->click();
                        }
                    },
                    Qt::QueuedConnection);
        }
        // The event always passes on, so the box still shows as usual.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void WarningPresenterTest::theDefaultShowsAModalWarningBoxOwnedByTheWindow()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    BoxCloser closer;
    qApp->installEventFilter(&closer);

    // Returns only once the box has been closed.
    WarningPresenter().Show(&window, QStringLiteral("没有找到相关商品"), QStringLiteral("caption"));
    qApp->removeEventFilter(&closer);

    QVERIFY(closer.seen.has_value());
    QCOMPARE(closer.seen->text, QStringLiteral("没有找到相关商品"));
    QCOMPARE(closer.seen->caption, QStringLiteral("caption"));
    QCOMPARE(closer.seen->icon, QMessageBox::Warning);
    QCOMPARE(closer.seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(closer.seen->owner, &window);
    QVERIFY(closer.seen->applicationModal);
    // Once Show has returned, no modal widget is left.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void WarningPresenterTest::aGivenFunctionSeesEachWarning()
{
    QWidget window;
    QStringList seen;
    const WarningPresenter presenter(
            [&seen, &window](QWidget *owner, const QString &text, const QString &caption) {
                QCOMPARE(owner, &window);
                seen << text + '|' + caption;
            });
    presenter.Show(&window, QStringLiteral("a"), QStringLiteral("b"));
    presenter.Show(&window, QStringLiteral("c"), QStringLiteral("d"));
    // Warnings reach the function in the order Show was called.
    QCOMPARE(seen, (QStringList{"a|b", "c|d"}));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

} // namespace velmora
