/*
 * Draws the credit badge images. Draw splits an index into a symbol kind (index / 5) and a count
 * (index % 5 + 1), then paints that many symbols left to right on a transparent image. Each symbol
 * is a path or polygon whose points are fractions of a 16-pixel box, filled with a top-to-bottom
 * gradient from Shade and outlined with a one-pixel pen. For example, index 12 gives kind 2, three
 * blue crowns, at x 0.5, 17.5 and 34.5.
 */
#include "window/BadgeImages.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace velmora {

namespace {

// The order of these kinds must match the index ranges, because Draw casts index / kSymbolsPerKind
// straight to this enum.
enum class Symbol {
    Heart,
    Diamond,
    BlueCrown,
    GoldenCrown
};

constexpr qreal kSymbolSize = 16;
// Steps one pixel wider than a symbol, leaving a one-pixel gap; five symbols end at 4 × 17 + 16 =
// 84 pixels, inside the image's 120.
constexpr qreal kSymbolStep = 17;

QLinearGradient Shade(const QRectF &box, const QColor &light, const QColor &dark)
{
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, light);
    gradient.setColorAt(1, dark);
    return gradient;
}

void DrawHeart(QPainter &painter, const QRectF &box)
{
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath path;
    // The heart starts at its bottom tip. Control points slightly outside the box (−0.08 and 1.08
    // of the width, −0.05 of the height) round out the two lobes, which meet at the notch at 0.28
    // of the height.
    path.moveTo(box.left() + w / 2, box.top() + h * 0.92);
    path.cubicTo(box.left() - w * 0.08,
                 box.top() + h * 0.50,
                 box.left() + w * 0.06,
                 box.top() - h * 0.05,
                 box.left() + w / 2,
                 box.top() + h * 0.28);
    path.cubicTo(box.left() + w * 0.94,
                 box.top() - h * 0.05,
                 box.left() + w * 1.08,
                 box.top() + h * 0.50,
                 box.left() + w / 2,
                 box.top() + h * 0.92);
    painter.setPen(QPen(QColor(150, 0, 0), 1));
    painter.setBrush(Shade(box, QColor(255, 110, 110), QColor(220, 0, 0)));
    painter.drawPath(path);
}

void DrawDiamond(QPainter &painter, const QRectF &box)
{
    const auto at = [&box](qreal x, qreal y) {
        return QPointF(box.left() + box.width() * x, box.top() + box.height() * y);
    };
    // A gem outline: a flat top at 0.12, its widest points at 0.38, and the tip at 0.94 of the
    // height.
    const QPolygonF outline{
            at(0.25, 0.12), at(0.75, 0.12), at(0.96, 0.38), at(0.5, 0.94), at(0.04, 0.38)};
    painter.setPen(QPen(QColor(0, 60, 160), 1));
    painter.setBrush(Shade(box, QColor(150, 210, 255), QColor(20, 100, 230)));
    painter.drawPolygon(outline);
    // Thin light lines mark the facets: a line across the widest part and two lines down towards
    // the tip.
    painter.setPen(QPen(QColor(230, 245, 255), 0.8));
    painter.drawLine(at(0.06, 0.38), at(0.94, 0.38));
    painter.drawLine(at(0.38, 0.38), at(0.5, 0.9));
    painter.drawLine(at(0.62, 0.38), at(0.5, 0.9));
}

void DrawCrown(QPainter &painter,
               const QRectF &box,
               const QColor &light,
               const QColor &dark,
               const QColor &edge)
{
    const auto at = [&box](qreal x, qreal y) {
        return QPointF(box.left() + box.width() * x, box.top() + box.height() * y);
    };
    // The base lies at 0.86 of the height; three points rise to 0.25, 0.10 and 0.25, with dips to
    // 0.52 between them.
    const QPolygonF outline{at(0.06, 0.86),
                            at(0.06, 0.25),
                            at(0.30, 0.52),
                            at(0.50, 0.10),
                            at(0.70, 0.52),
                            at(0.94, 0.25),
                            at(0.94, 0.86)};
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Shade(box, light, dark));
    painter.drawPolygon(outline);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    // A half-transparent white jewel whose radius is 9% of the box, low in the middle of the
    // crown.
    painter.drawEllipse(at(0.5, 0.68), box.width() * 0.09, box.height() * 0.09);
}

void DrawSymbol(QPainter &painter, Symbol symbol, const QRectF &box)
{
    switch (symbol) {
    case Symbol::Heart:
        DrawHeart(painter, box);
        break;
    case Symbol::Diamond:
        DrawDiamond(painter, box);
        break;
    case Symbol::BlueCrown:
        DrawCrown(painter, box, QColor(140, 190, 255), QColor(20, 80, 210), QColor(0, 50, 140));
        break;
    case Symbol::GoldenCrown:
        DrawCrown(painter, box, QColor(255, 235, 120), QColor(230, 160, 0), QColor(150, 95, 0));
        break;
    }
}

} // namespace

QImage BadgeImages::Draw(int index)
{
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // An index out of range still yields a transparent image of full size, not a null image.
    if (index < 0 || index >= kCount) {
        return image;
    }
    const auto symbol = static_cast<Symbol>(index / kSymbolsPerKind);
    const int symbolCount = index % kSymbolsPerKind + 1;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < symbolCount; ++i) {
        // The box is inset by half a pixel and shrunk by one, so that the one-pixel pen runs
        // through pixel centres and stays inside its 16-pixel cell.
        const QRectF box(0.5 + i * kSymbolStep, 0.5, kSymbolSize - 1, kSymbolSize - 1);
        DrawSymbol(painter, symbol, box);
    }
    return image;
}

} // namespace velmora
