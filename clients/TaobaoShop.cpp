#include "clients/TaobaoShop.h"

namespace velmora {

void TaobaoShopTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    ReadFields<Info>(root.ChildByName(xml.shop), info, result, kAnswerFields);
}

} // namespace velmora
