/*
 * The test keeps one view and its recording page for all cases; the page's two callbacks fill the
 * decision and opening records, which init clears before each case along with resetting the
 * let-go-on answer.
 */
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>

class QWebEngineView;

namespace velmora {

class RecordingResultsPage;

// The browser page's navigation rules, its documents from memory and the input filter, in the
// real engine. One view serves every case.
class ResultsBrowserPageTest : public QObject
{
    Q_OBJECT

public:
    ResultsBrowserPageTest();
    ~ResultsBrowserPageTest() override;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void clickedLinksAreDecidedAndNeverNavigateThePage_data();
    void clickedLinksAreDecidedAndNeverNavigateThePage();
    void pageMadeNavigationsAreRefusedUnasked();
    void historyMovesAreRefusedUnasked();
    void keysAndRightClicksAreDroppedWhileLeftClicksAndTheWheelPass();
    void pagesOfAnySizeArriveWholeUnderTheBaseAddress_data();
    void pagesOfAnySizeArriveWholeUnderTheBaseAddress();
    void picturesLoadOverHttpAndOverHttpsFromATrustedAuthority_data();
    void picturesLoadOverHttpAndOverHttpsFromATrustedAuthority();

private:
    void Show(const QByteArray &html);
    void ClickElement(const QString &elementExpression);

    std::unique_ptr<QWebEngineView> m_view;
    // Parented to the view, so resetting the view in cleanupTestCase also deletes the page.
    RecordingResultsPage *m_page = nullptr;
    // Every address the decision callback was asked about, fully encoded; the callback answers
    // each with m_letGoOn.
    QStringList m_decided;
    // Addresses the page handed to its opening callback.
    QList<QUrl> m_opened;
    bool m_letGoOn = true;
};

} // namespace velmora
