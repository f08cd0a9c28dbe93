#pragma once

#include "clients/TaobaoCats.h"
#include "clients/TaobaoShop.h"
#include "clients/TaobaoUsers.h"
#include "clients/TaobaokeItem.h"
#include "clients/TaobaokeListurl.h"
#include "clients/TaobaokeShop.h"
#include "config/ConfigSection.h"

namespace velmora {

// Each client's section of the configuration document, bound to the four records given: which
// element fills which field. The configuration reader loads the sections by these tables; a
// table made over scratch records tells which element renames a parameter or an answer name.

ConfigSectionTable MakeSectionTable(TaobaokeItemConditions &c,
                                    TaobaokeItemInfo &i,
                                    TaobaokeItemName &n,
                                    TaobaokeItemXML &x);
ConfigSectionTable MakeSectionTable(TaobaoUsersConditions &c,
                                    TaobaoUsersInfo &i,
                                    TaobaoUsersName &n,
                                    TaobaoUsersXML &x);
ConfigSectionTable
MakeSectionTable(TaobaoCatsConditions &c, TaobaoCatsInfo &i, TaobaoCatsName &n, TaobaoCatsXML &x);
ConfigSectionTable
MakeSectionTable(TaobaoShopConditions &c, TaobaoShopInfo &i, TaobaoShopName &n, TaobaoShopXML &x);
ConfigSectionTable MakeSectionTable(TaobaokeShopConditions &c,
                                    TaobaokeShopInfo &i,
                                    TaobaokeShopName &n,
                                    TaobaokeShopXML &x);
ConfigSectionTable MakeSectionTable(TaobaokeListurlConditions &c,
                                    TaobaokeListurlInfo &i,
                                    TaobaokeListurlName &n,
                                    TaobaokeListurlXML &x);

} // namespace velmora
