/*
 * Reads the single shop element of the answer straight into the result record.
 */
#include "clients/TaobaoShop.h"

namespace velmora {

void TaobaoShopTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    ReadAnswerFields<Info, XML>(root.ChildByPath(xml.shop), info, xml, result, kAnswerFields);
}

} // namespace velmora
