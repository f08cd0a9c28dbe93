#pragma once

#include <string>
#include <vector>

namespace velmora {

// The top-level category names that a fetched tree never shows, written out here on their own
// so that a change to the program's table shows.
inline const std::vector<std::string> kExcludedCategoryNames{"腾讯QQ专区",
                                                             "网游装备/游戏币/帐号/代练",
                                                             "IP卡/网络电话/手机号码",
                                                             "网络游戏点卡",
                                                             "移动/联通/小灵通充值中心",
                                                             "世博会特许商品"};

} // namespace velmora
