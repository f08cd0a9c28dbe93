// The floor of the toolkit: the least a Qt WebEngine program does to show a page. It shows the
// page of an HTML file in a QWebEngineView from memory and ends once that results page is shown
// (loaded, pictures included, and painted: PaintProbe), the same point at which the start-up
// probe of the program ends.
//
//   velmora_floor PAGE.html [--base URL] [--hold MS] [--size WxH] [--window WxH+X+Y]
//                [--ca-file FILE]
//
// --base gives the page's base URL (default http://localhost/), --hold keeps the process MS
// milliseconds after the paint (for the memory sampler), --size the view's size (default
// 1000x700). --window puts the view at X,Y in an otherwise empty window of W by H pixels: the
// engine's pictures are composed into the whole window, so a larger window costs more to paint
// whatever it holds. --ca-file: pictures over https whose certificate the engine refuses load
// when an authority of FILE issued it for their host, the least a program does to show them (the
// program's results page takes them the same way). It prints one line: milliseconds from main to
// loadFinished and to the paint.

#include "bench/floor/PaintProbe.h"
#include "clients/ExtraAuthority.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace velmora {} // namespace velmora

using namespace velmora;

int main(int argc, char **argv)
{
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    PaintProbe probe;
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: velmora_floor PAGE.html [--base URL] [--hold MS] [--size WxH]"
                   " [--window WxH+X+Y] [--ca-file FILE]\n",
                   stderr);
        return 2;
    }
    QFile file(arguments[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "velmora_floor: cannot read %s\n", qPrintable(arguments[1]));
        return 1;
    }
    const QString html = QString::fromUtf8(file.readAll());
    QUrl base(QStringLiteral("http://localhost/"));
    QSize size(1000, 700);
    QRect windowGeometry; // none: the view is the window
    std::unique_ptr<const ExtraAuthority> authority;
    for (int i = 2; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--ca-file")) {
            authority = std::make_unique<const ExtraAuthority>(arguments[i + 1].toStdString());
        } else if (arguments[i] == QLatin1String("--base")) {
            base = QUrl(arguments[i + 1]);
        } else if (arguments[i] == QLatin1String("--hold")) {
            probe.SetHold(arguments[i + 1].toInt());
        } else if (arguments[i] == QLatin1String("--size")) {
            const QStringList parts = arguments[i + 1].split(QLatin1Char('x'));
            size = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        } else if (arguments[i] == QLatin1String("--window")) {
            static const QRegularExpression geometry(
                    QStringLiteral("^(\\d+)x(\\d+)\\+(\\d+)\\+(\\d+)$"));
            const QRegularExpressionMatch match = geometry.match(arguments[i + 1]);
            if (!match.hasMatch()) {
                std::fputs("velmora_floor: --window takes WxH+X+Y\n", stderr);
                return 2;
            }
            windowGeometry = QRect(match.captured(3).toInt(),
                                   match.captured(4).toInt(),
                                   match.captured(1).toInt(),
                                   match.captured(2).toInt());
        }
    }

    QWidget frame;
    QWebEngineView view(windowGeometry.isNull() ? nullptr : &frame);
    view.resize(size);
    QObject::connect(view.page(),
                     &QWebEnginePage::certificateError,
                     [&authority](QWebEngineCertificateError error) {
                         std::vector<std::string> chain;
                         for (const QSslCertificate &certificate : error.certificateChain()) {
                             chain.push_back(certificate.toDer().toStdString());
                         }
                         const std::string host = error.url().host().toStdString();
                         if (error.isOverridable() && authority && authority->Issued(chain, host)) {
                             error.acceptCertificate();
                         } else {
                             error.rejectCertificate();
                         }
                     });
    probe.Watch(view.page());
    if (windowGeometry.isNull()) {
        view.show();
    } else {
        frame.resize(windowGeometry.size());
        view.move(windowGeometry.topLeft());
        frame.show();
    }
    view.setHtml(html, base);
    return app.exec();
}
