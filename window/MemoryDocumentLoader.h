#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QWebEnginePage;

namespace velmora {

// Makes an HTML text held in memory a page's document under a base address, whatever the text's
// size, with the text's bytes reaching the engine's HTML parser unchanged.
//
// The engine takes a document from memory as a data address, which it refuses above 2 MiB. A text
// whose data address fits goes that way. A longer one first loads a small shell document in the
// same way and under the same base address. Once the shell is found in the page, the text goes
// into it from the application's own script world (the page's own scripts may stay off) in
// pieces, one after the other, where it is decoded as UTF-8 and parsed as a whole document, which
// takes the shell's place. The document keeps the base address as its own, so its links and
// pictures behave as on a page loaded directly. Loading another text, or calling Cancel, drops a
// text still on its way; so does a shell that has not appeared within half a minute.
class MemoryDocumentLoader : public QObject
{
    Q_OBJECT

public:
    // afterFill runs in the application's world on a document that replaced a shell: the page's
    // own injected scripts ran on the shell.
    MemoryDocumentLoader(QWebEnginePage *page,
                         QUrl baseUrl,
                         QString afterFill,
                         QObject *parent = nullptr);

    void Load(const QByteArray &html);
    void Cancel();

    // The engine's longest address (2 MiB), which a data address must keep to as well.
    static constexpr qsizetype kMaxDataAddress = qsizetype{2} * 1024 * 1024;
    // The length of the data address of the text, or of its start when that is already longer
    // than kMaxDataAddress.
    static qsizetype DataAddressLength(const QByteArray &html);

private:
    void LookForShell();
    void OnShellFound(quint64 transfer);
    void SendPiece();
    void OnPieceAnswered(quint64 transfer, const QVariant &answer);

    QWebEnginePage *m_page;
    QUrl m_baseUrl;
    QString m_afterFill;
    QByteArray m_pending;   // the text on its way through a shell; empty when none
    quint64 m_transfer = 0; // names the shell of the text on its way; answers for others are
                            // ignored
    bool m_shellFound = false;
    qsizetype m_nextPiece = 0;
    QTimer m_lookAgain;
    QElapsedTimer m_sinceShellAsked;
};

} // namespace velmora
