#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGui/qrgb.h>

#include <array>

namespace velmora {

// The main window's design: its size, where every control sits (left, top, width, height,
// relative to its parent), the colours and the fixed items of the lists.
namespace WindowDesign {

inline constexpr QSize kClientSize{945, 681};
inline constexpr QPoint kPosition{44, 17};

// Children of the window.
inline constexpr QRect kGroupBox1{234, 1, 705, 69};
inline constexpr QRect kGroupBox3{234, 69, 705, 605};
inline constexpr QRect kTreeView1{6, 30, 223, 627};
inline constexpr QRect kEdit2{6, 6, 223, 21};
inline constexpr QRect kLabel5{81, 661, 75, 13};

// Children of GroupBox1.
inline constexpr QRect kEdit1{60, 13, 173, 21};
inline constexpr QRect kComboBoxEx1{279, 13, 117, 22};
inline constexpr QRect kComboBoxEx2{398, 13, 117, 22};
inline constexpr QRect kSpinEdit1{390, 39, 62, 22};
inline constexpr QRect kSpinEdit2{453, 39, 62, 22};
inline constexpr QRect kComboBox2{209, 40, 128, 21};
inline constexpr QRect kComboBox3{60, 40, 93, 21};
inline constexpr QRect kButton1{520, 13, 86, 47};
inline constexpr QRect kButton2{611, 13, 86, 47};
inline constexpr QPoint kLabel1{10, 17};
inline constexpr QPoint kLabel3{243, 17};
inline constexpr QPoint kLabel6{9, 43};
inline constexpr QPoint kLabel2{173, 43};
inline constexpr QPoint kLabel4{355, 43};

// Child of GroupBox3.
inline constexpr QRect kWebBrowser1{3, 7, 700, 595};

inline constexpr int kTreeIndent = 15;
inline constexpr int kPriceMaximum = 999999999;
inline constexpr int kCreditListRows = 20;
inline constexpr int kLocationListRows = 40;

// Laying out from the client size: each size is the window's client size (or, for the browser,
// GroupBox3's size) less these many pixels; positions stay as designed.
inline constexpr int kTreeView1HeightMargin = 54;
inline constexpr int kLabel5HeightMargin = 18;
inline constexpr int kGroupBox1WidthMargin = 240;
inline constexpr int kGroupBox3HeightMargin = 75;
inline constexpr int kWebBrowser1WidthMargin = 6;
inline constexpr int kWebBrowser1HeightMargin = 10;

// The window's own font: "MS Sans Serif" 8 points is 11 pixels high; Chinese text needs a face
// with CJK glyphs, and this size is what the system draws the Chinese fall-back at.
inline constexpr const char *kWindowFontFamily = "Noto Sans CJK SC";
inline constexpr int kWindowFontPixels = 12;
// The two buttons: "宋体" (a Song face) 13 pixels high.
inline constexpr const char *kButtonFontFamily = "Noto Serif CJK SC";
inline constexpr int kButtonFontPixels = 13;

inline constexpr QRgb kActiveCaptionColour = qRgb(0, 84, 227);
inline constexpr QRgb kLinkColour = qRgb(0, 0, 255);
inline constexpr QRgb kLinkHighlightColour = qRgb(255, 85, 0);

inline constexpr const char *kLabel1Text = "关键字：";
inline constexpr const char *kLabel3Text = "信用：";
inline constexpr const char *kLabel6Text = "所在地：";
inline constexpr const char *kLabel2Text = "排序：";
inline constexpr const char *kLabel4Text = "价格：";
inline constexpr const char *kButton1Text = "搜索";
inline constexpr const char *kButton2Text = "淘宝搜索";
inline constexpr const char *kButton2Hint = "上淘宝网搜索";

// Sort orders; the index selects the sort key of the search.
inline constexpr std::array<const char *, 6> kSortOrders{
        "默认排序",
        "按价格从高到低",
        "按价格从低到高 ",
        "按信用从高到低",
        "成交量成高到低",
        "成交量从低到高",
};

// Seller locations: indices 0 to 4 are groups, the rest single places sent by their text.
inline constexpr std::array<const char *, 63> kLocations{
        "所有地区", "江浙沪", "珠三角", "港澳台", "海外", "北京", "香港",   "上海",   "杭州",
        "广州",     "深圳",   "南京",   "武汉",   "天津", "成都", "哈尔滨", "重庆",   "宁波",
        "无锡",     "济南",   "苏州",   "温州",   "青岛", "沈阳", "福州",   "西安",   "长沙",
        "合肥",     "南宁",   "南昌",   "郑州",   "厦门", "大连", "常州",   "石家庄", "东莞",
        "安徽",     "福建",   "甘肃",   "广东",   "广西", "贵州", "海南",   "河北",   "黑龙江",
        "河南",     "湖北",   "湖南",   "江苏",   "江西", "吉林", "辽宁",   "内蒙古", "宁夏",
        "青海",     "山东",   "山西",   "陕西",   "四川", "新疆", "西藏",   "云南",   "浙江",
};

} // namespace WindowDesign

} // namespace velmora
