/*
 * Answers the category method. It reads the requested fields, then picks categories in one of two
 * ways: by explicit cids, or as the children of a single parent_cid, which is the top level when
 * absent. Each category becomes an item_cat element holding only the asked fields. RowsAnswer
 * assembles these rows under item_cats and is also handed the overflow flag, the catalogue's full
 * category list and a count for the overflow fault.
 */
#include "sandbox/AnswerArguments.h"
#include "sandbox/GatewayError.h"
#include "sandbox/GatewayMethods.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

// The overflow fault answers this many categories, more than the program's 65 rows.
constexpr std::size_t kOverflowCategories = 70;

// The only field names a request may ask for, handed to RequiredKnownFields.
constexpr std::array<std::string_view, 6> kCategoryFields{
        "cid", "parent_cid", "name", "is_parent", "status", "sort_order"};

XmlElement CategoryElement(const Category &category, const std::vector<std::string> &fields)
{
    // The element starts empty and add attaches a leaf only for names found in fields, so the
    // children always follow the fixed order of the calls below, not the order the request listed
    // them.
    XmlElement element = XmlElement::Leaf("item_cat", {});
    const auto add = [&](const char *name, std::string value, AnswerKind kind) {
        if (Asks(fields, name)) {
            element.AddLeaf(name, std::move(value)).kind = kind;
        }
    };
    add("cid", std::to_string(category.cid), AnswerKind::Number);
    add("parent_cid", std::to_string(category.parentCid), AnswerKind::Number);
    add("name", category.name, AnswerKind::Text);
    // Derived from the category's children: a category with sub-categories answers "true", a leaf
    // category "false".
    add("is_parent", category.children.empty() ? "false" : "true", AnswerKind::Flag);
    add("status", "normal", AnswerKind::Text);
    add("sort_order", std::to_string(category.sortOrder), AnswerKind::Number);
    return element;
}

std::vector<const Category *> Selected(const AnswerRequest &request)
{
    const std::vector<long long> cids = IdList(request.params, "cids");
    const std::vector<long long> parent = IdList(request.params, "parent_cid");
    // One parent_cid or none is accepted; two or more are refused with invalid arguments.
    if (parent.size() > 1) {
        throw GatewayError(GatewayCode::kInvalidArguments, "parent_cid");
    }
    // Without cids the answer is the children of parent_cid, or of 0 when none is given, which
    // yields the top level since top-level categories have parentCid 0. With cids, parent_cid is
    // still checked but does not filter.
    if (cids.empty()) {
        return request.catalogue.ChildrenOf(parent.empty() ? 0 : parent.front());
    }
    std::vector<const Category *> categories;
    // Unknown cids are skipped and repeats kept once, in the order first asked: cids 3,99,3 with
    // 99 unknown give just category 3.
    for (const long long cid : cids) {
        const Category *category = request.catalogue.FindCategory(cid);
        if (category && std::ranges::find(categories, category) == categories.end()) {
            categories.push_back(category);
        }
    }
    return categories;
}

} // namespace

XmlElement AnswerCategories(const AnswerRequest &request)
{
    // Fields are read before Selected runs, so a field error is raised ahead of any parent_cid
    // error.
    const std::vector<std::string> fields = RequiredKnownFields(request.params, kCategoryFields);
    // A category without sub-categories answers without an item_cats element.
    return RowsAnswer("item_cats",
                      Selected(request),
                      request.overflow,
                      request.catalogue.Categories(),
                      kOverflowCategories,
                      [&](const Category &category) { return CategoryElement(category, fields); });
}

} // namespace velmora
