#pragma once

#include "sandbox/Dialect.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// An entry of one of the window's lists, and what choosing it sends (nothing: the entry is
// hidden, and sends nothing even when chosen).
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
    // The affiliate nick is the deployment's (the sandbox tests' "velmorapub"); the adzone is the
    // last number of the publisher id the sandbox fills into today's template.
    std::string publisherValue;
    // What the opening search sends beside the page and the publisher, the shopper having chosen
    // nothing: of the keyword, category, place, price, credit, sort and page size parameters
    // (under the names above, and sort, start_price, end_price, start_credit, end_credit and
    // page_size), these and no other.
    std::vector<std::pair<std::string, std::string>> openingSearch;
    // The member lookup; none: no seller credit anywhere (no lookup, no credit lists, no badges,
    // no credit bounds in the item search), and each row carries its place.
    std::optional<std::string> userLookup;
    std::string shopLink;      // the shop link's converter
    std::string shopLinkInput; // its parameter: the shop ids (2010) or the seller ids (today)
    // The keyword page's method; none: the button opens the document's address without a request.
    std::optional<std::string> keywordLink;
    std::vector<ListEntryValue> sortOrders; // entries of the sort list, as samples
    std::vector<ListEntryValue> places;     // entries of the location list, as samples
    // The item search's timestamp: the fixed time of 2010; none: the clock's time.
    std::optional<std::string> fixedTime;
    // The shop lookup by nick that finds the shop id for the converter; none: each seller link
    // carries the row's seller id, which the converter takes.
    std::optional<std::string> shopLookup;
    // The category a search in all categories sends; none: no category (today's gateway has no id
    // for all of them).
    std::optional<std::string> allCategories;
    // The program reaches the gateway through the publisher's relay, which signs its requests.
    bool viaRelay = false;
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
                    {{"cid", "0"},
                     {"sort", "commissionNum_desc"},
                     {"start_credit", "1heart"},
                     {"end_credit", "5goldencrown"}},
                    "taobao.users.get",
                    "taobao.taobaoke.shops.convert",
                    "sids",
                    "taobao.taobaoke.listurl.get",
                    {{1, "price_desc"}, {3, "credit_desc"}, {4, "commissionNum_desc"}},
                    {{1, "江苏,浙江,上海"}, {5, "北京"}, {7, "上海"}},
                    "2010-01-26 12:29:01",
                    "taobao.shop.get",
                    "0",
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
                    {{"q", "女装"}, {"page_size", "40"}},
                    std::nullopt,
                    "taobao.tbk.dg.general.link.convert",
                    "seller_id_list",
                    std::nullopt,
                    {{1, "price_des"}, {3, std::nullopt}, {4, "total_sales_des"}},
                    {{1, std::nullopt}, {5, "北京"}, {7, "上海"}},
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
            },
    };
    return rows;
}

// The row's name as the name of a parameterised case.
inline std::string DialectCaseName(const testing::TestParamInfo<DialectRow> &info)
{
    return info.param.name;
}

// A row as GoogleTest prints a parameter: by its name.
inline void PrintTo(const DialectRow &row, std::ostream *out)
{
    *out << row.name;
}

} // namespace velmora
