// The remote configuration reader against documents served over real HTTP.

#include "config/SectionTables.h"
#include "config/XMLData.h"
#include "sandbox/ConfigDocument.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

namespace {

// LoadKeys results are checked against key and secret, which start as "old ..." so a test can see
// whether a load wrote them.
class XMLDataTest : public testing::Test
{
protected:
    // Serves document from the loopback server and loads the keys from it, returning LoadKeys'
    // result: 1 or 0.
    int Load(const std::string &document)
    {
        server.SetBody(document);
        return reader.LoadKeys(server.BaseUrl() + "/taoke/a/b/api.php", key, secret);
    }

    LoopbackServer server;
    TXMLData reader;
    std::string key = "old key";
    std::string secret = "old secret";
};

// A leaf element of the publisher's template: its path below the document element and the text
// the template gives it, which is the name or constant the program falls back on without it.
struct TemplateLeaf
{
    std::string path;
    std::string text;
};

// Walks depth-first; an element with no element children is a leaf. The document element's own
// name is left out of paths, so its child app_key under api gets "api/app_key".
void CollectLeaves(const pugi::xml_node &node,
                   const std::string &path,
                   std::vector<TemplateLeaf> &leaves)
{
    bool hasElements = false;
    for (const pugi::xml_node &child : node.children()) {
        if (child.type() == pugi::node_element) {
            hasElements = true;
            // The first level gets the bare child name; deeper levels are joined with '/'.
            CollectLeaves(child, path.empty() ? child.name() : path + "/" + child.name(), leaves);
        }
    }
    if (!hasElements) {
        leaves.push_back({path, node.text().get()});
    }
}

// A parse failure is recorded by EXPECT_TRUE but does not stop the walk; the null document element
// then yields one leaf with an empty path.
std::vector<TemplateLeaf> TemplateLeaves(std::string_view text)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_buffer(text.data(), text.size()));
    std::vector<TemplateLeaf> leaves;
    CollectLeaves(document.document_element(), "", leaves);
    return leaves;
}

// The template with every leaf's text replaced by its own path.
std::string PathFilledTemplate(std::string_view text)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_buffer(text.data(), text.size()));
    for (const TemplateLeaf &leaf : TemplateLeaves(text)) {
        document.document_element()
                .first_element_by_path(leaf.path.c_str())
                .text()
                .set(leaf.path.c_str());
    }
    std::ostringstream written;
    document.save(written);
    return written.str();
}

// One field of a section table, flattened to its full path.
struct TableRow
{
    std::string path; // below the document element
    // Points into the records the table was made from, so a row must not outlive those records.
    std::string *field;
    InDocument inDocument;
};

// The path is section/group/field path, for example "TaobaoCats/cond/method", matching the
// template leaf paths.
std::vector<TableRow> RowsOf(const ConfigSectionTable &table)
{
    std::vector<TableRow> rows;
    for (const ConfigGroup &group : table.groups) {
        for (const ConfigField &field : group.fields) {
            rows.push_back({std::string(table.section) + "/" + std::string(group.element) + "/"
                                    + field.path,
                            field.target,
                            field.inDocument});
        }
    }
    return rows;
}

// The two templates are the one list of every element the program reads: the 2010 template
// every required one, the template for today's gateway, with the 2010 one, every optional one
// too. The text of each is the program's fall-back for it.
struct Template
{
    std::string name;
    std::string_view text;
};

std::vector<Template> Templates()
{
    return {{"2010", ConfigTemplate()}, {"today", TodayConfigTemplate()}};
}

// The trailing '/' keeps a section from collecting the leaves of another section whose name starts
// with its own.
template <class Traits>
std::vector<std::string> LeavesOfSection(std::string_view text)
{
    std::vector<std::string> leaves;
    const std::string section = std::string(Traits::kSection) + "/";
    for (const TemplateLeaf &leaf : TemplateLeaves(text)) {
        if (leaf.path.starts_with(section)) {
            leaves.push_back(leaf.path);
        }
    }
    return leaves;
}

// A section table has a row for every leaf of its section in either template and no other; the
// required ones are those of the 2010 template. A document whose every leaf names its own path
// fills every field of a row it holds with that path (a field bound twice holds another row's
// path) and leaves the others as they were; without the section, each field falls back on its
// leaf's text in the 2010 template.
template <class Traits>
class SectionTableTest : public XMLDataTest
{};

using AllClients = testing::Types<TaobaokeItemTraits,
                                  TaobaoUsersTraits,
                                  TaobaoCatsTraits,
                                  TaobaoShopTraits,
                                  TaobaokeShopTraits,
                                  TaobaokeListurlTraits>;
// Each test below runs once for every client's traits.
TYPED_TEST_SUITE(SectionTableTest, AllClients);

// rows is not de-duplicated, so a field listed twice in a table makes it differ from both. both is
// the union of the two templates' leaves of this section.
TYPED_TEST(SectionTableTest, HasARowForEveryLeafOfTheTemplatesAndNoOther)
{
    Records<TypeParam> records;
    std::vector<std::string> rows;
    std::vector<std::string> required;
    for (const TableRow &row : RowsOf(MakeSectionTable(records))) {
        rows.push_back(row.path);
        if (row.inDocument == InDocument::Required) {
            required.push_back(row.path);
        }
    }
    std::vector<std::string> of2010 = LeavesOfSection<TypeParam>(ConfigTemplate());
    std::vector<std::string> both = of2010;
    for (const std::string &leaf : LeavesOfSection<TypeParam>(TodayConfigTemplate())) {
        if (std::ranges::find(both, leaf) == both.end()) {
            both.push_back(leaf);
        }
    }
    // Sorted because the table's order and the templates' order need not agree.
    for (auto *list : {&rows, &required, &of2010, &both}) {
        std::ranges::sort(*list);
    }
    EXPECT_EQ(required, of2010);
    EXPECT_EQ(rows, both);
}

TYPED_TEST(SectionTableTest, FillsEveryFieldWithItsOwnElement)
{
    for (const Template &source : Templates()) {
        SCOPED_TRACE(source.name);
        // With every leaf filled with its own path, the api leaves must come back as their paths.
        ASSERT_EQ(this->Load(PathFilledTemplate(source.text)), 1);
        EXPECT_EQ(this->key, "api/app_key");
        EXPECT_EQ(this->secret, "api/app_sec");
        const std::vector<std::string> leaves = LeavesOfSection<TypeParam>(source.text);
        // A section absent from this template is not checked against it.
        if (leaves.empty()) {
            continue;
        }
        Records<TypeParam> records;
        const std::string untouched = "untouched";
        std::vector<TableRow> rows = RowsOf(MakeSectionTable(records));
        // Marks each field first, so a field the load does not write stays recognisable.
        for (const TableRow &row : rows) {
            *row.field = untouched;
        }
        // Reads from the document kept by the earlier LoadKeys; no new fetch is made.
        this->reader.Load(records);
        for (const TableRow &row : rows) {
            const bool held = std::ranges::find(leaves, row.path) != leaves.end();
            if (held) {
                EXPECT_EQ(*row.field, row.path);
            } else if (row.inDocument == InDocument::Optional) {
                EXPECT_EQ(*row.field, untouched) << row.path;
            }
        }
    }
}

TYPED_TEST(SectionTableTest, FallsBackOnTheTemplatesTextWithoutTheSection)
{
    // An empty api gives a loaded document with no sections, so every field comes from the
    // defaults.
    ASSERT_EQ(this->Load("<c><api/></c>"), 1);
    Records<TypeParam> records;
    this->reader.Load(records);
    FillRecordDefaults<TypeParam>(records.conditions, records.info, records.name, records.xml);
    std::map<std::string, std::string> fallBack;
    for (const TemplateLeaf &leaf : TemplateLeaves(ConfigTemplate())) {
        // The gateway placeholder text maps to DefaultGatewayUrl(). Rows found only in the today
        // template are missing from this map, so operator[] expects those fields empty.
        fallBack[leaf.path] = leaf.text == "@GATEWAY_URL@" ? DefaultGatewayUrl() : leaf.text;
    }
    for (const TableRow &row : RowsOf(MakeSectionTable(records))) {
        EXPECT_EQ(*row.field, fallBack[row.path]) << row.path;
    }
}

// cond and xmlname are present but lack children. Their missing leaves (format, method,
// buyer_credit) are emptied, while the absent back and name groups keep their values.
TEST_F(XMLDataTest, AMissingChildOfAPresentGroupEmptiesItsField)
{
    ASSERT_EQ(Load("<c><TaobaoUsers><cond><v>2.0</v></cond><xmlname><users>u</users></xmlname>"
                   "</TaobaoUsers></c>"),
              1);
    Records<TaobaoUsersTraits> usersRecords{.conditions = {.format = "before", .method = "before"},
                                            .info = {.sex = "kept"},
                                            .name = {.v = "kept"},
                                            .xml = {.buyer_credit = "before"}};
    // The bindings alias the five members of the records, so reading c, i, n or x reads what Load
    // wrote.
    [[maybe_unused]] auto &[c, i, n, x, usersExtra] = usersRecords;
    reader.Load(usersRecords);
    EXPECT_EQ(c.v, "2.0");
    EXPECT_EQ(c.format, "");
    EXPECT_EQ(c.method, "");
    EXPECT_EQ(x.users, "u");
    EXPECT_EQ(x.buyer_credit, "");
    EXPECT_EQ(i.sex, "kept") << "an absent guarded group is skipped";
    EXPECT_EQ(n.v, "kept");
}

// Each section is present but empty. Guarded groups are skipped and keep their values, while
// unguarded ones are read and emptied for lack of children.
TEST_F(XMLDataTest, GuardedGroupsAreSkippedWhenAbsentAndUnguardedOnesAlwaysRead)
{
    ASSERT_EQ(Load("<c><api/><TaobaoUsers/><TaobaoCats/><TaobaokeListurl/></c>"), 1);

    Records<TaobaoUsersTraits> usersRecords{.conditions = {.method = "m"},
                                            .info = {.sex = "s"},
                                            .name = {.v = "v"},
                                            .xml = {.users = "u"}};
    [[maybe_unused]] auto &[uc, ui, un, ux, usersExtra] = usersRecords;
    reader.Load(usersRecords);
    EXPECT_EQ(uc.method, "m");
    EXPECT_EQ(ui.sex, "s");
    EXPECT_EQ(un.v, "v");
    EXPECT_EQ(ux.users, "u") << "every group of this section is guarded";

    Records<TaobaoCatsTraits> catsRecords{.conditions = {.method = "m"},
                                          .info = {.name = "n"},
                                          .name = {.v = "v"},
                                          .xml = {.item_cats = "c"}};
    [[maybe_unused]] auto &[cc, ci, cn, cx, catsExtra] = catsRecords;
    reader.Load(catsRecords);
    EXPECT_EQ(cc.method, "m");
    EXPECT_EQ(ci.name, "n");
    EXPECT_EQ(cn.v, "v");
    EXPECT_EQ(cx.item_cats, "") << "xmlname is read in any case";

    Records<TaobaokeListurlTraits> listurlRecords{.conditions = {.method = "m"},
                                                  .info = {.keyword_click_url = "k"},
                                                  .name = {.q = "q"},
                                                  .xml = {.taobaoke_item = "t"}};
    [[maybe_unused]] auto &[lc, li, ln, lx, listurlExtra] = listurlRecords;
    reader.Load(listurlRecords);
    EXPECT_EQ(lc.method, "m");
    EXPECT_EQ(ln.q, "q");
    // The listurl's back is read even though absent content leaves it empty; its cond and name
    // keep their values.
    EXPECT_EQ(li.keyword_click_url, "") << "back is unguarded here";
    EXPECT_EQ(lx.taobaoke_item, "");
}

// No api element still counts as a loaded document: the result is 1 and both keys are emptied from
// their "old" values.
TEST_F(XMLDataTest, ADocumentWithoutApiGivesEmptyKeys)
{
    ASSERT_EQ(Load("<config><TaobaoCats/></config>"), 1);
    EXPECT_EQ(key, "");
    EXPECT_EQ(secret, "");
}

// Who signs: the document's secret, or the publisher's relay for a document that says so, whose
// secret (should one be left in it) the program never reads.
TEST_F(XMLDataTest, TheSigningElementNamesTheRelayInPlaceOfTheSecret)
{
    // For each api body: the signing the reader must report, the secret it must leave, and the
    // outcome status.
    struct Case
    {
        const char *api;
        Signing signing;
        const char *secret;
        ConfigStatus status;
    };

    // A relay signing leaves the secret empty even when app_sec is present. Any other signing
    // text, or no signing element, means the secret is used, and a missing app_sec then reports
    // ElementMissing while LoadKeys still returns 1.
    const Case cases[] = {
            {"<app_key>k</app_key><app_sec>s</app_sec>", Signing::Secret, "s", ConfigStatus::Ok},
            {"<app_key>k</app_key><signing>relay</signing>", Signing::Relay, "", ConfigStatus::Ok},
            {"<app_key>k</app_key><app_sec>s</app_sec><signing>relay</signing>",
             Signing::Relay,
             "",
             ConfigStatus::Ok},
            {"<app_key>k</app_key><app_sec>s</app_sec><signing>program</signing>",
             Signing::Secret,
             "s",
             ConfigStatus::Ok},
            {"<app_key>k</app_key><signing></signing>",
             Signing::Secret,
             "",
             ConfigStatus::ElementMissing},
            {"<app_key>k</app_key>", Signing::Secret, "", ConfigStatus::ElementMissing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.api);
        ASSERT_EQ(Load(std::string("<config><api>") + c.api + "</api></config>"), 1);
        EXPECT_EQ(reader.RequestSigning(), c.signing);
        EXPECT_EQ(key, "k");
        EXPECT_EQ(secret, c.secret);
        EXPECT_EQ(reader.LastOutcome().status, c.status);
        if (c.status == ConfigStatus::ElementMissing) {
            EXPECT_EQ(reader.LastOutcome().path, "api/app_sec");
        }
    }
}

TEST_F(XMLDataTest, ACommentInsideAValueDoesNotSplitIt)
{
    // Comments and processing instructions inside a value are dropped and the text around them
    // joined, for example "1200" and "9127" into "12009127".
    ASSERT_EQ(Load("<c><api><app_key>1200<!-- key -->9127</app_key><app_sec>s<?x?>ec</app_sec>"
                   "</api><TaobaoCats><cond><method>taobao.<!--m-->itemcats.get</method></cond>"
                   "</TaobaoCats></c>"),
              1);
    EXPECT_EQ(key, "12009127");
    EXPECT_EQ(secret, "sec");
    Records<TaobaoCatsTraits> catsRecords;
    [[maybe_unused]] auto &[c, i, n, x, catsExtra] = catsRecords;
    reader.Load(catsRecords);
    EXPECT_EQ(c.method, "taobao.itemcats.get");
}

TEST_F(XMLDataTest, ANestedElementStopsTheLoadKeepingWhatCameBefore)
{
    // method holds an element. v, read before it, is written; method, format and the later name
    // group keep their "before" values.
    ASSERT_EQ(Load("<c><api><app_key>k</app_key><app_sec>s</app_sec></api><TaobaoCats><cond>"
                   "<v>2.5</v><method><b>x</b></method><format>f</format></cond>"
                   "<name><v>nv</v></name></TaobaoCats></c>"),
              1);
    Records<TaobaoCatsTraits> catsRecords{.conditions = {.format = "before", .method = "before"},
                                          .name = {.v = "before"},
                                          .xml = {.item_cats = "before"}};
    [[maybe_unused]] auto &[c, i, n, x, catsExtra] = catsRecords;
    reader.Load(catsRecords);
    EXPECT_EQ(c.v, "2.5");
    EXPECT_EQ(c.method, "before");
    EXPECT_EQ(c.format, "before");
    EXPECT_EQ(n.v, "before");
    EXPECT_EQ(x.item_cats, "before");
}

TEST_F(XMLDataTest, FailedLoadsReportZero)
{
    struct Case
    {
        const char *label;
        LoopbackServer::Answer answer;
        std::string expectedKey;
    };

    // expectedKey shows keys are written in document order and not rolled back: a secret holding
    // an element fails after app_key "k1" was already written.
    const Case cases[] = {
            {"not xml", {200, "<html>oops"}, "old key"},
            {"http 404",
             {404, "<c><api><app_key>k404</app_key><app_sec>s404</app_sec></api></c>"},
             "old key"},
            {"secret holds elements",
             {200, "<c><api><app_key>k1</app_key><app_sec><x/></app_sec></api></c>"},
             "k1"},
    };
    for (const auto &c : cases) {
        key = "old key";
        secret = "old secret";
        // Each case resets key and secret first, so one case's writes cannot hide another's.
        server.SetAnswer(c.answer);
        EXPECT_EQ(reader.LoadKeys(server.BaseUrl() + "/api.php", key, secret), 0) << c.label;
        EXPECT_EQ(key, c.expectedKey) << c.label;
        EXPECT_EQ(secret, "old secret") << c.label;
    }
}

TEST(XMLDataWithoutDocumentTest, AStopRequestedOnTheHttpClientEndsTheReadingOfTheDocument)
{
    const std::string document = "<c><api><app_key>k</app_key><app_sec>s</app_sec></api></c>";
    TXMLData reader;
    std::stop_source stop;
    // The stop token belongs to the reader's HTTP client, yet it also ends ReadKeys, which parses
    // a string it is given and makes no fetch.
    reader.Http().SetStopToken(stop.get_token());
    std::string key = "old key";
    std::string secret = "old secret";
    ASSERT_EQ(reader.ReadKeys(document, key, secret), 1);
    EXPECT_EQ(key, "k");

    key = "old key";
    stop.request_stop();
    // After the stop, reading the same document fails as NotXml and leaves the key untouched.
    EXPECT_EQ(reader.ReadKeys(document, key, secret), 0);
    EXPECT_EQ(key, "old key");
    EXPECT_EQ(reader.LastOutcome().status, ConfigStatus::NotXml);
    EXPECT_EQ(reader.LastOutcome().detail, "the load was stopped");
}

TEST(XMLDataWithoutDocumentTest, SectionLoadsTouchNothing)
{
    TXMLData reader;
    std::string key = "k";
    std::string secret = "s";
    // Port 1 on loopback is unreachable, so no document is kept and the section load below must
    // leave every field as it was.
    EXPECT_EQ(reader.LoadKeys("http://127.0.0.1:1/unreachable", key, secret), 0);
    EXPECT_EQ(key, "k");
    Records<TaobaokeItemTraits> itemRecords{.conditions = {.v = "v", .nick = "n"},
                                            .info = {.title = "t"},
                                            .name = {.keyword = "kw"},
                                            .xml = {.total_results = "tr"}};
    [[maybe_unused]] auto &[c, i, n, x, itemExtra] = itemRecords;
    reader.Load(itemRecords);
    EXPECT_EQ(c.v, "v");
    EXPECT_EQ(i.title, "t");
    EXPECT_EQ(n.keyword, "kw");
    EXPECT_EQ(x.total_results, "tr");
}

TEST(XMLDataWithoutDocumentTest, TheFetchGivesUpAtTheReadTimeOutAndTheWholeAnswerBound)
{
    LoopbackServer stalling;
    stalling.SetAnswer({200, "", "text/xml", true});
    LoopbackServer trickling;
    trickling.SetAnswer({.body = std::string(1000, 'x'), .trickle = std::chrono::milliseconds(30)});
    for (const std::string &root : {stalling.BaseUrl(), trickling.BaseUrl()}) {
        TXMLData reader;
        // The read time-out is cut to 150 ms. Both the server that sends nothing and the one that
        // trickles its body must end with TimedOut.
        reader.Http().SetReadTimeout(std::chrono::milliseconds(150));
        std::string key = "k";
        std::string secret = "s";
        EXPECT_EQ(reader.LoadKeys(root + "/api.php", key, secret), 0) << root;
        EXPECT_EQ(key, "k");
        EXPECT_EQ(reader.LastOutcome().status, ConfigStatus::FetchFailed) << root;
        EXPECT_EQ(reader.LastOutcome().transfer.status, TransferStatus::TimedOut) << root;
        // Far above the time-out asked for, far below the 15 s default.
        EXPECT_LT(reader.LastOutcome().transfer.elapsed, std::chrono::seconds(10)) << root;
    }
}

TEST(XMLDataWithoutDocumentTest, TheOutcomeOfAFailedFetchCarriesTheTransferReport)
{
    TXMLData reader;
    std::string key;
    std::string secret;
    // A refused connection is reported in the transfer part of the outcome. A later section Load
    // then reports NotLoaded, since no document was kept.
    EXPECT_EQ(reader.LoadKeys(ClosedSiteRoot() + "api.php", key, secret), 0);
    EXPECT_EQ(reader.LastOutcome().status, ConfigStatus::FetchFailed);
    EXPECT_EQ(reader.LastOutcome().transfer.status, TransferStatus::ConnectionRefused);
    Records<TaobaoCatsTraits> catsRecords;
    [[maybe_unused]] auto &[c, i, n, x, catsExtra] = catsRecords;
    reader.Load(catsRecords);
    EXPECT_EQ(reader.LastOutcome().status, ConfigStatus::NotLoaded);
}

// One LoadKeys case: the served answer, the expected return value, status and path. The answer's
// HTTP status is also compared with the one the outcome reports.
struct KeysCase
{
    const char *label;
    LoopbackServer::Answer answer;
    int result;
    ConfigStatus status;
    std::string path;
};

// A missing api or app_sec still returns 1 with a status saying what is missing; only fetch, parse
// and malformed failures return 0.
const KeysCase kKeysCases[] = {
        {"complete",
         {200, "<c><api><app_key>k</app_key><app_sec>s</app_sec></api></c>"},
         1,
         ConfigStatus::Ok,
         ""},
        {"http 404", {404, "<c/>"}, 0, ConfigStatus::FetchFailed, ""},
        {"not xml", {200, "<html>oops"}, 0, ConfigStatus::NotXml, ""},
        {"no api", {200, "<c><TaobaoCats/></c>"}, 1, ConfigStatus::ApiMissing, "api"},
        {"no secret",
         {200, "<c><api><app_key>k</app_key></api></c>"},
         1,
         ConfigStatus::ElementMissing,
         "api/app_sec"},
        {"key holds elements",
         {200, "<c><api><app_key><x/></app_key><app_sec>s</app_sec></api></c>"},
         0,
         ConfigStatus::Malformed,
         "api/app_key"},
        {"secret holds elements",
         {200, "<c><api><app_key>k</app_key><app_sec><x/></app_sec></api></c>"},
         0,
         ConfigStatus::Malformed,
         "api/app_sec"},
};

TEST_F(XMLDataTest, TheOutcomeSaysWhichStepOfLoadKeysFailed)
{
    for (const KeysCase &c : kKeysCases) {
        server.SetAnswer(c.answer);
        EXPECT_EQ(reader.LoadKeys(server.BaseUrl() + "/api.php", key, secret), c.result) << c.label;
        const ConfigOutcome &outcome = reader.LastOutcome();
        EXPECT_EQ(outcome.status, c.status) << c.label;
        EXPECT_EQ(outcome.path, c.path) << c.label;
        EXPECT_EQ(outcome.transfer.httpStatus, c.answer.status) << c.label;
        // A detail is expected only for NotXml and Malformed; every other status leaves it empty.
        EXPECT_EQ(outcome.detail.empty(),
                  c.status != ConfigStatus::NotXml && c.status != ConfigStatus::Malformed)
                << c.label << ": " << outcome.detail;
    }
}

TEST_F(XMLDataTest, TheOutcomeNamesTheFirstMissingOrTheMalformedElementOfASection)
{
    struct Case
    {
        const char *label;
        std::string section;
        ConfigStatus status;
        std::string path;
    };

    // Empty leaves count as present, so this section loads with status Ok.
    const std::string wholeCats =
            "<TaobaoCats><cond><v/><method/><format/><sign_method/></cond><xmlname><item_cat/>"
            "<item_cats/></xmlname></TaobaoCats>";
    // The path names the first element found missing in document-table order. In the leaf case v
    // is present, so the first missing leaf is method.
    const Case cases[] = {
            {"whole", wholeCats, ConfigStatus::Ok, ""},
            {"no section", "", ConfigStatus::ElementMissing, "TaobaoCats"},
            {"no xmlname, which is read in any case",
             "<TaobaoCats/>",
             ConfigStatus::ElementMissing,
             "TaobaoCats/xmlname"},
            {"a leaf missing from a present group",
             "<TaobaoCats><cond><v>2.0</v></cond><xmlname/></TaobaoCats>",
             ConfigStatus::ElementMissing,
             "TaobaoCats/cond/method"},
            {"a leaf holding elements",
             "<TaobaoCats><cond><v>2.0</v><method><b/></method></cond></TaobaoCats>",
             ConfigStatus::Malformed,
             "TaobaoCats/cond/method"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Load("<c><api/>" + c.section + "</c>"), 1) << c.label;
        Records<TaobaoCatsTraits> catsRecords;
        [[maybe_unused]] auto &[conditions, info, name, xml, catsExtra] = catsRecords;
        reader.Load(catsRecords);
        EXPECT_EQ(reader.LastOutcome().status, c.status) << c.label;
        EXPECT_EQ(reader.LastOutcome().path, c.path) << c.label;
    }

    // buyer_credit holds an element, so it is read as a group. The first of its children that is
    // missing is reported as the missing element.
    ASSERT_EQ(Load("<c><TaobaoUsers><back><sex/><nick/><city/><state/><user_id/><created/>"
                   "<last_visit/><buyer_credit><lever/></buyer_credit></back></TaobaoUsers></c>"),
              1);
    Records<TaobaoUsersTraits> usersRecords;
    [[maybe_unused]] auto &[conditions, info, name, xml, usersExtra] = usersRecords;
    reader.Load(usersRecords);
    EXPECT_EQ(reader.LastOutcome().status, ConfigStatus::ElementMissing);
    EXPECT_EQ(reader.LastOutcome().path, "TaobaoUsers/back/buyer_credit/scord");
}

TEST_F(XMLDataTest, ARenamedParameterReachesTheClientsRequestInItsPlace)
{
    LoopbackServer gateway;
    // The gateway answers with an error, so Query returns 0; the request it sent is what this test
    // checks.
    gateway.SetBody("<error_response><code>25</code></error_response>");
    ASSERT_EQ(Load("<c><api><app_key>12009127</app_key><app_sec>s</app_sec></api><TaobaokeItem>"
                   "<name><s_price>lowprice</s_price><http>"
                   + gateway.BaseUrl() + "/router/rest</http></name></TaobaokeItem></c>"),
              1);
    Records<TaobaokeItemTraits> itemRecords{
            .conditions = {.cid = "16", .nick = "velmorapub", .start_price = "100"}};
    // Unlike the earlier tests, the bindings here are used, to pass the records into Query.
    auto &[c, i, n, x, itemExtra] = itemRecords;
    c.app_key = key;
    c.app_secret = secret;
    reader.Load(itemRecords);

    TTaobaokeItem client;
    const ATaobaokeItemInfo *rows = nullptr;
    EXPECT_EQ(client.Query(c, i, n, x, rows), 0);
    ASSERT_EQ(gateway.Targets().size(), 1u);
    const std::string target = gateway.Targets()[0];
    // The renamed parameter carries start_price's value and sits between format and method, where
    // its new name falls. The built-in name must not appear anywhere in the target.
    EXPECT_NE(target.find("&format=xml&lowprice=100&method="), std::string::npos) << target;
    EXPECT_EQ(target.find("start_price"), std::string::npos) << target;
}

} // namespace

} // namespace velmora
