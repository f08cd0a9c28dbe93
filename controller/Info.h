#pragma once

#include <string>
#include <vector>

namespace velmora {

// One item of a results page, as the search run fills it.
struct Info
{
    std::string pic_url;
    std::string price;
    std::string title; // markup removed; an empty title marks the end of the rows
    std::string click_url;
    std::string nick; // the seller, or the shop's title when the rows carry no nick
    std::string location;
    std::string credit_pic_url;
    std::string seller_id{}; // when the rows carry it: the seller link carries it to the converter
    bool seller_linked = true; // false: the seller shows as text, without a link
};

using PInfo = std::vector<Info>;

} // namespace velmora
