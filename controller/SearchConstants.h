#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velmora {

// Completion messages of a search run, posted by the worker to the main window.
inline constexpr int WM_SEARCH_DONE = 1045;   // the item search succeeded; Results holds the rows
inline constexpr int WM_SEARCH_FAILED = 1046; // the item search failed

// The program's own texts, shown exactly as they stand.
inline constexpr std::string_view kNoItemsFoundText = "没有找到相关商品";
inline constexpr std::string_view kEnterKeywordText = "请输入关键字";
inline constexpr std::string_view kSearchingCaption = "正在搜索商品,请稍等......";
// A failed search whose gateway says why: a call limit or the platform's own trouble, which a
// wait mends, and a method the publisher's application may not call, which no wait mends.
inline constexpr std::string_view kMarketplaceBusyText =
        "the marketplace is busy, try again in a moment";
inline constexpr std::string_view kMethodNotAllowedText =
        "the publisher's application may not use that method";

// Rows a run takes from the item search and the seller lookup, and the rows Results gets.
inline constexpr int kPageRows = 40;
inline constexpr int kResultRows = 121;

// Sort key by the selection of the sort list; entries 0 and 4 carry the same key.
inline constexpr std::array<std::string_view, 6> SortKeys{"commissionNum_desc",
                                                          "price_desc",
                                                          "price_asc",
                                                          "credit_desc",
                                                          "commissionNum_desc",
                                                          "commissionNum_asc"};

// The sort list's order by seller credit, hidden when the document gives no seller credit.
inline constexpr int kCreditSortIndex = 3;

// Area by the selection of the location list, for selections 0 to 4 (the location groups).
inline constexpr std::array<std::string_view, 5> AreaGroups{
        "",
        "江苏,浙江,上海",
        "广州,深圳,中山,珠海,佛山,东莞,惠州",
        "香港,澳门,台湾",
        "美国,英国,法国,瑞士,澳洲,新西兰,加拿大,奥地利,韩国,日本,德国,意大利,西班牙,俄罗斯,泰国,"
        "印度,荷兰,新加坡,其它国家"};

// Seller credit code by the selection of either credit list.
inline constexpr std::array<std::string_view, 20> CreditLevels{
        "1heart",       "2heart",       "3heart",       "4heart",       "5heart",
        "1diamond",     "2diamond",     "3diamond",     "4diamond",     "5diamond",
        "1crown",       "2crown",       "3crown",       "4crown",       "5crown",
        "1goldencrown", "2goldencrown", "3goldencrown", "4goldencrown", "5goldencrown"};

// Badge image file of seller credit level L at entry L - 1.
inline constexpr std::array<std::string_view, 20> BadgeImages{
        "b_red_1.gif",   "b_red_2.gif",   "b_red_3.gif",   "b_red_4.gif",   "b_red_5.gif",
        "s_blue_1.gif",  "s_blue_2.gif",  "s_blue_3.gif",  "s_blue_4.gif",  "s_blue_5.gif",
        "s_cap_1.gif",   "s_cap_2.gif",   "s_cap_3.gif",   "s_cap_4.gif",   "s_cap_5.gif",
        "s_crown_1.gif", "s_crown_2.gif", "s_crown_3.gif", "s_crown_4.gif", "s_crown_5.gif"};

// "VelmoraV7.2 （购物交流群：<group>）": the caption while no search runs, and of message boxes.
std::string MakeWindowCaption(std::string_view chatGroup);

// The sort key of a sort list selection; empty (no sort sent) outside the table.
std::string_view SortKeyAt(int index);

// The area of a location selection: the group's places for 0 to 4, the item's own text beyond.
std::string AreaFor(int locationIndex, std::string_view locationText);

// The credit code of a credit list selection; empty (no bound sent) outside the table.
std::string_view CreditLevelAt(int index);

// The badge URL of a seller credit level text: rankImageBase + BadgeImages[L - 1] for a decimal
// level L from 1 to 20; empty for any other text (the badge then shows nothing).
std::string BadgeUrlForLevel(std::string_view rankImageBase, std::string_view level);

} // namespace velmora
