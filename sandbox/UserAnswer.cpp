/*
 * Answers the member lookup by nick: each nick found in the catalogue becomes a user element
 * holding only the fields the request asked for. AnswerUsers reads the required nicks and fields,
 * and KnownMembers resolves the nicks through DistinctList and the catalogue. Member builds each
 * element, nesting the location and credit elements that Location and Credit build. The overflow
 * flag, the whole seller list and the member count for that fault go to RowsAnswer.
 */
#include "sandbox/AnswerArguments.h"
#include "sandbox/GatewayError.h"
#include "sandbox/GatewayMethods.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

// The overflow fault answers this many members, more than the program's 41 rows.
constexpr std::size_t kOverflowMembers = 45;

// The field names a request may ask for; location.city and location.state each select one part of
// the location, while location selects both.
constexpr std::array<std::string_view, 12> kUserFields{
        "sex",
        "nick",
        "location",
        "location.city",
        "location.state",
        "user_id",
        "uid",
        "created",
        "last_visit",
        "buyer_credit",
        "seller_credit",
        "type",
};

XmlElement
Credit(std::string name, int level, long long score, long long goodNum, long long totalNum)
{
    XmlElement credit = XmlElement::Leaf(std::move(name), {});
    credit.AddLeaf("level", std::to_string(level));
    credit.AddLeaf("score", std::to_string(score));
    credit.AddLeaf("good_num", std::to_string(goodNum));
    credit.AddLeaf("total_num", std::to_string(totalNum));
    return credit;
}

XmlElement Location(const Seller &seller, bool city, bool state)
{
    XmlElement location = XmlElement::Leaf("location", {});
    if (city) {
        location.AddLeaf("city", seller.city);
    }
    if (state) {
        location.AddLeaf("state", seller.state);
    }
    return location;
}

XmlElement Member(const Seller &seller, const std::vector<std::string> &fields)
{
    XmlElement user = XmlElement::Leaf("user", {});
    const auto add = [&](const char *name, const std::string &value) {
        if (Asks(fields, name)) {
            user.AddLeaf(name, value);
        }
    };
    add("sex", seller.sex);
    add("nick", seller.nick);
    // Asking for location together with one of its parts still yields a single location element
    // holding both parts.
    const bool wholeLocation = Asks(fields, "location");
    const bool city = wholeLocation || Asks(fields, "location.city");
    const bool state = wholeLocation || Asks(fields, "location.state");
    if (city || state) {
        user.Add(Location(seller, city, state));
    }
    // user_id and uid both carry the seller's userId, and type is the fixed text C for every
    // member.
    add("user_id", std::to_string(seller.userId));
    add("uid", std::to_string(seller.userId));
    add("type", "C");
    add("created", seller.created);
    add("last_visit", seller.lastVisit);
    if (Asks(fields, "buyer_credit")) {
        // The buyer credit passes buyerScore as its score, good_num and total_num alike, so all
        // three print the same number.
        user.Add(Credit("buyer_credit",
                        seller.buyerLevel,
                        seller.buyerScore,
                        seller.buyerScore,
                        seller.buyerScore));
    }
    if (Asks(fields, "seller_credit")) {
        user.Add(Credit(
                "seller_credit", seller.level, seller.score, seller.goodNum, seller.totalNum));
    }
    return user;
}

std::vector<const Seller *> KnownMembers(const Catalogue &catalogue, const std::string &nicks)
{
    std::vector<const Seller *> members;
    // A nick that matches no seller is skipped without error, so an answer may hold fewer users
    // than nicks asked.
    for (const std::string &nick : DistinctList(nicks)) {
        if (const Seller *seller = catalogue.FindSellerByNick(nick)) {
            members.push_back(seller);
        }
    }
    return members;
}

} // namespace

XmlElement AnswerUsers(const AnswerRequest &request)
{
    const std::string nicks = RequiredValue(request.params, "nicks");
    const std::vector<std::string> fields = RequiredKnownFields(request.params, kUserFields);
    // An answer that found nobody has no users element at all.
    return RowsAnswer("users",
                      KnownMembers(request.catalogue, nicks),
                      request.overflow,
                      request.catalogue.Sellers(),
                      kOverflowMembers,
                      [&](const Seller &member) { return Member(member, fields); });
}

} // namespace velmora
