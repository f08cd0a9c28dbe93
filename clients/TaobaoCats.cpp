#include "clients/TaobaoCats.h"

namespace velmora {

void TaobaoCatsTraits::FillOwnDefaults(Conditions &conditions, Info &, Name &, XML &)
{
    // Without ids and without a parent the request asks for the top-level categories.
    if (conditions.parent_cid.empty() && conditions.cids.empty()) {
        conditions.parent_cid.assign(1, '0');
    }
}

void TaobaoCatsTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    ReadList(root.ChildByPath(xml.item_cats), result, [&](XmlNode category, Info &row) {
        ReadAnswerFields<Info, XML>(category, info, xml, row, kAnswerFields);
    });
}

} // namespace velmora
