// Reading the parameters a gateway error names, whichever of its fields names them.

#include "checker/CallVerdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {

namespace {

struct NamesCase
{
    const char *name;
    CallOutcome outcome;
    std::vector<std::string> expected;
};

// Builds a gateway error with code 40 and the given message, sub-code and sub-message; the
// sub-fields default to empty, so each case fills only the field its names are read from.
CallOutcome Error(std::string msg, std::string subCode = {}, std::string subMsg = {})
{
    CallOutcome outcome;
    outcome.status = CallStatus::GatewayError;
    outcome.code = "40";
    outcome.msg = std::move(msg);
    outcome.sub_code = std::move(subCode);
    outcome.sub_msg = std::move(subMsg);
    return outcome;
}

TEST(NamedParametersTest, TakesTheListAfterTheColonOfTheFirstFieldThatHasOne)
{
    // A field's text after its last colon is split at commas and blanks are trimmed: "Invalid
    // Arguments:parameter:location.city" gives only location.city, and " cid , keyword " gives two
    // names. A tail holding a phrase such as "shop not exist" names nothing. When msg has no
    // colon, the names come from sub_code or from sub_msg.
    const NamesCase cases[] = {
            {"one", Error("Missing Required Arguments:nick"), {"nick"}},
            {"a list, blanks around",
             Error("Missing Required Arguments: cid , keyword "),
             {"cid", "keyword"}},
            {"none named", Error("Missing Required Arguments"), {}},
            {"from the sub-code",
             Error("Remote service error", "isv.missing-parameter:page_no"),
             {"page_no"}},
            {"from the sub-message",
             Error("Invalid Arguments", "", "invalid parameter:sids"),
             {"sids"}},
            {"a sentence is no name", Error("Remote service error:shop not exist"), {}},
            {"after the last colon",
             Error("Invalid Arguments:parameter:location.city"),
             {"location.city"}},
    };
    for (const NamesCase &c : cases) {
        EXPECT_EQ(NamedParameters(c.outcome), c.expected) << c.name;
    }
}

} // namespace

} // namespace velmora
