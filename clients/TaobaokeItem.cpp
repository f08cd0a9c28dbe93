/*
 * Holds the affiliate item search's request rules and answer parsing, plus the tag stripper used
 * on titles. A request needs a nick and either a category or a keyword. ApplyExtra can switch on
 * the clock timestamp and fill an empty page_size. Parse copies the total count into every item
 * row and strips tags from each title.
 */
#include "clients/TaobaokeItem.h"

#include <optional>

namespace velmora {

bool TaobaokeItemTraits::HasRequiredValues(const Conditions &conditions)
{
    return (!conditions.cid.empty() || !conditions.keyword.empty()) && !conditions.nick.empty();
}

void TaobaokeItemTraits::ApplyExtra(const Extra &extra,
                                    Conditions &conditions,
                                    bool &clockTimestamp)
{
    // Once true, clockTimestamp stays true; the extra group can only switch it on.
    clockTimestamp = clockTimestamp || extra.timestamp == kClockTimestamp;
    if (conditions.page_size.empty()) {
        conditions.page_size = extra.page_size;
    }
}

void TaobaokeItemTraits::Parse(XmlNode root, const Info &info, const XML &xml, Result &result)
{
    // The count is read with the first item: an answer without items need not hold a readable one.
    std::optional<std::string> total;
    ReadList(root.ChildByPath(xml.taobaoke_items), result, [&](XmlNode item, Info &row) {
        if (!total) {
            total = root.ChildByPath(xml.total_results).Text();
        }
        row.total_results = *total;
        ReadAnswerFields<Info, XML>(item, info, xml, row, kAnswerFields);
        row.title = StripTags(row.title);
    });
}

std::string StripTags(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t open = text.find('<', position);
        const std::size_t close = open == std::string_view::npos ? open : text.find('>', open);
        // A '<' with no later '>' ends the scan, and the rest is kept whole.
        if (close == std::string_view::npos) {
            break;
        }
        out.append(text.substr(position, open - position));
        position = close + 1;
    }
    out.append(text.substr(position));
    return out;
}

} // namespace velmora
