/*
 * Reads the keyword link from the answer's taobaoke_item element into the single result record.
 */
#include "clients/TaobaokeListurl.h"

namespace velmora {

void TaobaokeListurlTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    ReadAnswerFields<Info, XML>(
            root.ChildByPath(xml.taobaoke_item), info, xml, result, kAnswerFields);
}

} // namespace velmora
