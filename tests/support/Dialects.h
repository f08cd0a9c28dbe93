#pragma once

#include "sandbox/Dialect.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// An entry of one of the window's lists, and what choosing it sends (nothing: the entry is
// hidden).
struct ListEntryValue
{
    int index;
    std::optional<std::string> value;
};

// What differs between the marketplace of 2010 and today's, as the suites that run the program
// against the sandbox meet it, each dialect with its own template. Those suites run over every
// row; what is not here is alike in both.
struct DialectRow
{
    const char *name; // the case's name in the tests' names
    Dialect dialect;
    std::string itemSearch;     // the item search's method
    std::string answerFormat;   // the format the item search asks for: xml or json
    std::string keywordParam;   // the shopper's keyword
    std::string categoryParam;  // the chosen category's id
    std::string areaParam;      // the chosen place
    std::string publisherParam; // the publisher: the affiliate nick (2010) or the adzone (today)
    std::string publisherValue;
    // What the opening search sends beside the page, the shopper having chosen nothing.
    std::vector<std::pair<std::string, std::string>> openingSearch;
    // The member lookup; none: no seller credit anywhere (no lookup, no credit lists, no badges).
    std::optional<std::string> userLookup;
    std::string shopLink;      // the shop link's converter
    std::string shopLinkInput; // its parameter: the shop ids (2010) or the seller ids (today)
    // The keyword page's method; none: the button opens the document's address without a request.
    std::optional<std::string> keywordLink;
    std::vector<ListEntryValue> sortOrders; // entries of the sort list, as samples
    std::vector<ListEntryValue> places;     // entries of the location list, as samples
};

inline const std::vector<DialectRow> &DialectRows()
{
    static const std::vector<DialectRow> rows{
            {
                    "Of2010",
                    Dialect::Of2010,
                    "taobao.taobaoke.items.get",
                    "xml",
                    "keyword",
                    "cid",
                    "area",
                    "nick",
                    "velmorapub",
                    {{"cid", "0"}},
                    "taobao.users.get",
                    "taobao.taobaoke.shops.convert",
                    "sids",
                    "taobao.taobaoke.listurl.get",
                    {{1, "price_desc"}, {3, "credit_desc"}, {4, "commissionNum_desc"}},
                    {{1, "江苏,浙江,上海"}, {5, "北京"}, {7, "上海"}},
            },
            {
                    "Today",
                    Dialect::Today,
                    "taobao.tbk.dg.material.optional",
                    "json",
                    "q",
                    "cat",
                    "itemloc",
                    "adzone_id",
                    "81426935",
                    {{"q", "女装"}},
                    std::nullopt,
                    "taobao.tbk.dg.general.link.convert",
                    "seller_id_list",
                    std::nullopt,
                    {{1, "price_des"}, {3, std::nullopt}, {4, "total_sales_des"}},
                    {{1, std::nullopt}, {5, "北京"}, {7, "上海"}},
            },
    };
    return rows;
}

// The row's name as the name of a parameterised case.
inline std::string DialectCaseName(const testing::TestParamInfo<DialectRow> &info)
{
    return info.param.name;
}

} // namespace velmora
