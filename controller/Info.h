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
    std::string nick; // the seller
    std::string location;
    std::string credit_pic_url;
};

using PInfo = std::vector<Info>;

} // namespace velmora
