#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace velmora {

// What an item block of a results page shows of its seller: the location and the badge's
// source, as they stand in the page.
struct SellerColumns
{
    std::string location;
    std::string badge;
    friend bool operator==(const SellerColumns &, const SellerColumns &) = default;

    friend std::ostream &operator<<(std::ostream &out, const SellerColumns &columns)
    {
        return out << "{\"" << columns.location << "\", \"" << columns.badge << "\"}";
    }
};

// The seller columns of every item block of the page, in order.
inline std::vector<SellerColumns> ShownSellerColumns(const std::string &page)
{
    std::vector<SellerColumns> columns;
    const std::string locationMark = "<br>所在地：";
    const std::string badgeMark = "<br><img src=\"";
    for (std::size_t at = page.find(locationMark); at != std::string::npos;
         at = page.find(locationMark, at + 1)) {
        const std::size_t location = at + locationMark.size();
        const std::size_t badge = page.find(badgeMark, location);
        const std::size_t badgeEnd = page.find('"', badge + badgeMark.size());
        columns.push_back(
                {page.substr(location, badge - location),
                 page.substr(badge + badgeMark.size(), badgeEnd - badge - badgeMark.size())});
    }
    return columns;
}

} // namespace velmora
