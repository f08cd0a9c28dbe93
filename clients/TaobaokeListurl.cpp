#include "clients/TaobaokeListurl.h"

namespace velmora {

void TaobaokeListurlTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    ReadFields<Info>(root.ChildByName(xml.taobaoke_item), info, result, kAnswerFields);
}

} // namespace velmora
