#include "window/MemoryDocumentLoader.h"

#include <QPointer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace velmora {

namespace {

const QString kMimeType = QStringLiteral("text/html;charset=UTF-8");
// Small enough to keep each script call light, large enough that a page of a few MiB takes
// only a few calls.
constexpr qsizetype kPieceBytes = qsizetype{1024} * 1024;
// The shell is looked for when a load finishes and, in case that says nothing of the shell (an
// earlier document's load may finish after the shell was asked for), this often besides.
constexpr int kLookForShellEveryMs = 20;
constexpr int kShellWaitMs = 30000;

// Without a doctype, as the program's pages are, so the page gets the compatibility mode that
// it would have had if it had been loaded directly.
QByteArray Shell(quint64 transfer)
{
    return "<html data-memory-document=\"" + QByteArray::number(transfer) + "\"></html>";
}

// Whether the page holds the shell named by %1, loaded: the page's own injected scripts have run
// on it, and will not run again on what takes its place.
const QString kShellScript = QStringLiteral(
        "document.readyState === 'complete' && document.documentElement !== null"
        " && document.documentElement.getAttribute('data-memory-document') === '%1'");

// Takes one piece (base64) of the text for the shell named by transfer; pieces come in order,
// and the first one starts the text afresh. The last one parses the whole text as a document,
// which takes the shell's place. False when the page holds no such shell or a piece is out of
// order.
const QString kPieceScript = QStringLiteral(R"((function (transfer, index, piece, last) {
  var shell = document.documentElement;
  if (!shell || shell.getAttribute('data-memory-document') !== transfer) return false;
  var text = window.memoryDocumentText;
  if (index === 0) {
    text = window.memoryDocumentText = {next: 0, decoder: new TextDecoder(), parts: []};
  } else if (!text || text.next !== index) {
    return false;
  }
  text.next += 1;
  var binary = atob(piece);
  var bytes = new Uint8Array(binary.length);
  for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  text.parts.push(text.decoder.decode(bytes, {stream: !last}));
  if (!last) return true;
  window.memoryDocumentText = undefined;
  var parsed = new DOMParser().parseFromString(text.parts.join(''), 'text/html');
  document.replaceChild(document.adoptNode(parsed.documentElement), shell);
  %1
  return true;
})('%2', %3, '%4', %5))");

} // namespace

MemoryDocumentLoader::MemoryDocumentLoader(QWebEnginePage *page,
                                           QUrl baseUrl,
                                           QString afterFill,
                                           QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_baseUrl(std::move(baseUrl))
    , m_afterFill(std::move(afterFill))
{
    m_lookAgain.setInterval(kLookForShellEveryMs);
    connect(&m_lookAgain, &QTimer::timeout, this, &MemoryDocumentLoader::LookForShell);
    connect(m_page, &QWebEnginePage::loadFinished, this, &MemoryDocumentLoader::LookForShell);
}

qsizetype MemoryDocumentLoader::DataAddressLength(const QByteArray &html)
{
    // "data:" + the type + "," + the text percent-encoded, where every byte but the unreserved
    // ones takes three characters.
    qsizetype length = QStringLiteral("data:%1,").arg(kMimeType).size();
    for (const char byte : html) {
        const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
                || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
                || byte == '~';
        length += unreserved ? 1 : 3;
        if (length > kMaxDataAddress) {
            break;
        }
    }
    return length;
}

void MemoryDocumentLoader::Load(const QByteArray &html)
{
    Cancel();
    if (DataAddressLength(html) <= kMaxDataAddress) {
        m_page->setContent(html, kMimeType, m_baseUrl);
        return;
    }
    m_pending = html;
    ++m_transfer;
    m_page->setContent(Shell(m_transfer), kMimeType, m_baseUrl);
    m_sinceShellAsked.start();
    m_lookAgain.start();
}

void MemoryDocumentLoader::Cancel()
{
    m_pending.clear();
    m_shellFound = false;
    m_nextPiece = 0;
    m_lookAgain.stop();
}

void MemoryDocumentLoader::LookForShell()
{
    if (m_pending.isEmpty() || m_shellFound) {
        return;
    }
    if (m_sinceShellAsked.elapsed() > kShellWaitMs) {
        Cancel();
        return;
    }
    // The answer may come from the page's destructor, after this loader has gone.
    m_page->runJavaScript(kShellScript.arg(m_transfer),
                          QWebEngineScript::ApplicationWorld,
                          [loader = QPointer(this), transfer = m_transfer](const QVariant &found) {
                              if (loader && found.toBool()) {
                                  loader->OnShellFound(transfer);
                              }
                          });
}

void MemoryDocumentLoader::OnShellFound(quint64 transfer)
{
    if (transfer != m_transfer || m_pending.isEmpty() || m_shellFound) {
        return;
    }
    m_shellFound = true;
    m_lookAgain.stop();
    SendPiece();
}

void MemoryDocumentLoader::SendPiece()
{
    const qsizetype start = m_nextPiece * kPieceBytes;
    const bool last = start + kPieceBytes >= m_pending.size();
    const QString piece = QString::fromLatin1(m_pending.mid(start, kPieceBytes).toBase64());
    // One pass over the template: no argument is searched for further place markers.
    const QString script =
            kPieceScript.arg(m_afterFill,
                             QString::number(m_transfer),
                             QString::number(m_nextPiece),
                             piece,
                             last ? QStringLiteral("true") : QStringLiteral("false"));
    m_page->runJavaScript(script,
                          QWebEngineScript::ApplicationWorld,
                          [loader = QPointer(this), transfer = m_transfer](const QVariant &answer) {
                              if (loader) {
                                  loader->OnPieceAnswered(transfer, answer);
                              }
                          });
}

void MemoryDocumentLoader::OnPieceAnswered(quint64 transfer, const QVariant &answer)
{
    if (transfer != m_transfer || m_pending.isEmpty()) {
        return;
    }
    if (!answer.toBool()) {
        Cancel(); // the shell has gone
        return;
    }
    ++m_nextPiece;
    if (m_nextPiece * kPieceBytes >= m_pending.size()) {
        Cancel(); // the document is in place
        return;
    }
    SendPiece();
}

} // namespace velmora
