/*
 * Draws ApplicationStyle primitives into an 80×40 image filled with magenta, then compares pixels
 * at fixed points with expected colours. The button test is data-driven, with one row per state:
 * each row gives the ground just inside the top and bottom borders and the border colour. Near
 * allows a difference of up to 2 in each channel and ignores alpha. Describe puts the pixel's
 * colour into the failure message. Both tests check that the top-left corner is still magenta.
 */
#include "ApplicationStyleTest.h"

#include "window/ApplicationStyle.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTest>

#include <cstdlib>

namespace velmora {

namespace {

// With this box the middle column is x = 40 and the lowest ground row is y = 38.
constexpr QSize kBox{80, 40};

// What the style draws for the element, on a ground of magenta that it must cover.
template <typename Draw>
QImage Drawn(Draw draw)
{
    QImage image(kBox, QImage::Format_ARGB32);
    // Any pixel the style leaves undrawn stays magenta, which is how the rounded corners are
    // detected.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    draw(painter);
    return image;
}

// The colour at the point, to within a step of rounding in each channel.
bool Near(QRgb seen, QRgb wanted)
{
    // Alpha is not compared.
    return std::abs(qRed(seen) - qRed(wanted)) <= 2 && std::abs(qGreen(seen) - qGreen(wanted)) <= 2
            && std::abs(qBlue(seen) - qBlue(wanted)) <= 2;
}

QByteArray Describe(QRgb colour)
{
    // Gives the colour in #rrggbb form for the failure message.
    return QColor(colour).name().toLatin1();
}

} // namespace

void ApplicationStyleTest::buttonsShowTheirStateInGroundAndBorder_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QRgb>("top");    // the ground just inside the top border
    QTest::addColumn<QRgb>("bottom"); // the ground just inside the bottom border
    QTest::addColumn<QRgb>("border"); // the middle of the top border

    const int enabled = QStyle::State_Enabled;
    QTest::addRow("normal: a light gradient") << enabled << qRgb(0xff, 0xff, 0xff)
                                              << qRgb(0xdc, 0xe6, 0xf3) << qRgb(0x7f, 0x9d, 0xb9);
    // Hover paints a flat ground, so the top and bottom colours are the same.
    QTest::addRow("hovered") << (enabled | QStyle::State_MouseOver) << qRgb(0xea, 0xf2, 0xfd)
                             << qRgb(0xea, 0xf2, 0xfd) << qRgb(0x7f, 0x9d, 0xb9);
    QTest::addRow("pressed, under the pointer")
            << (enabled | QStyle::State_Sunken | QStyle::State_MouseOver) << qRgb(0xc9, 0xd9, 0xee)
            << qRgb(0xc9, 0xd9, 0xee) << qRgb(0x7f, 0x9d, 0xb9);
    // Focus changes only the border; the ground matches the normal row.
    QTest::addRow("focused") << (enabled | QStyle::State_HasFocus) << qRgb(0xff, 0xff, 0xff)
                             << qRgb(0xdc, 0xe6, 0xf3) << qRgb(0x3c, 0x7f, 0xd1);
    // State_Enabled is missing, so the disabled colours are expected even though focus is set.
    QTest::addRow("disabled, though it had the focus")
            << int(QStyle::State_HasFocus) << qRgb(0xec, 0xef, 0xf3) << qRgb(0xec, 0xef, 0xf3)
            << qRgb(0xc0, 0xc8, 0xd2);
}

void ApplicationStyleTest::buttonsShowTheirStateInGroundAndBorder()
{
    QFETCH(int, state);
    QFETCH(QRgb, top);
    QFETCH(QRgb, bottom);
    QFETCH(QRgb, border);

    ApplicationStyle style;
    QPushButton button;
    QStyleOptionButton option;
    // initFrom fills the option from a default button; rect and state are overwritten afterwards
    // so that only the row's state applies.
    option.initFrom(&button);
    option.rect = QRect(QPoint(0, 0), kBox);
    option.state = QStyle::State(state);
    const QImage image = Drawn([&](QPainter &painter) {
        style.drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, &button);
    });

    const int middle = kBox.width() / 2;
    QVERIFY2(Near(image.pixel(middle, 1), top), Describe(image.pixel(middle, 1)));
    QVERIFY2(Near(image.pixel(middle, kBox.height() - 2), bottom),
             Describe(image.pixel(middle, kBox.height() - 2)));
    QVERIFY2(Near(image.pixel(middle, 0), border), Describe(image.pixel(middle, 0)));
    // The corners are rounded: the ground around the box shows there.
    QCOMPARE(image.pixel(0, 0), QColor(Qt::magenta).rgb());
}

void ApplicationStyleTest::groupBoxesAreFramedOnTheirOwnGround()
{
    ApplicationStyle style;
    QStyleOptionGroupBox option;
    option.rect = QRect(QPoint(0, 0), kBox);
    option.state = QStyle::State_Enabled;
    // Only the frame sub-control is requested, so no title is drawn.
    option.subControls = QStyle::SC_GroupBoxFrame;
    const QImage image = Drawn([&](QPainter &painter) {
        style.drawComplexControl(QStyle::CC_GroupBox, &option, &painter, nullptr);
    });

    const QPoint centre(kBox.width() / 2, kBox.height() / 2);
    QVERIFY(Near(image.pixel(centre), qRgb(0xf4, 0xf7, 0xfb)));
    // The border is sampled at the middle of the top edge and the middle of the left edge.
    QVERIFY(Near(image.pixel(centre.x(), 0), qRgb(0xb4, 0xc3, 0xd6)));
    QVERIFY(Near(image.pixel(0, centre.y()), qRgb(0xb4, 0xc3, 0xd6)));
    QCOMPARE(image.pixel(0, 0), QColor(Qt::magenta).rgb());
}

} // namespace velmora
