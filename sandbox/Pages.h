#pragma once

#include "sandbox/Catalogue.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The small HTML pages behind the links the gateway hands out, and the publisher's home page.
// Every catalogue text is HTML-escaped. siteRoot ends with "/".
class Pages
{
public:
    Pages(const Catalogue &catalogue, std::string siteRoot, std::string configPath);

    std::string HomeHtml() const;
    std::optional<std::string> ItemHtml(long long iid) const; // nothing for an unknown item
    std::optional<std::string> ShopHtml(long long sid) const; // nothing for an unknown shop
    std::string SearchHtml(std::string_view keyword) const;

private:
    std::string ItemList(const std::vector<const Item *> &items) const;

    const Catalogue &m_catalogue;
    std::string m_siteRoot;
    std::string m_configPath;
};

} // namespace velmora
