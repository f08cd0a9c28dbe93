/*
 * Reads each shop under taobaoke_shops into a table row, taking every answer field from that shop.
 */
#include "clients/TaobaokeShop.h"

namespace velmora {

void TaobaokeShopTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    ReadList(root.ChildByPath(xml.taobaoke_shops), result, [&](XmlNode shop, Info &row) {
        ReadAnswerFields<Info, XML>(shop, info, xml, row, kAnswerFields);
    });
}

} // namespace velmora
