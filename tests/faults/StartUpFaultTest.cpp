// Start-up against a configuration server and a category service that fail, in every dialect:
// the window still opens with a tree, and the first search ends as promised.

#include "clients/TaobaokeItem.h"
#include "controller/ResultsPage.h"
#include "sandbox/Catalogue.h"
#include "sandbox/ConfigDocument.h"
#include "sandbox/GatewayError.h"
#include "tests/faults/FaultDialects.h"
#include "tests/faults/FaultFixture.h"
#include "tests/faults/FaultKinds.h"
#include "tests/support/CaseNames.h"
#include "tests/support/ClosedPort.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

namespace {

using CaseNames::PrintTo;

enum class Tree {
    DesignTime, // the 55 categories of the window's design
    Fetched,    // "所有类目" and the service's top-level categories
    FirstRows,  // "所有类目" and the first 64 rows of an overflowing answer
};

enum class FirstSearch {
    FailsWithoutRequests, // no credentials: no gateway request at all; the failure message once
    Fails,                // the gateway refuses it; the failure message once
    ShowsPage,            // a full page with its sellers
};

struct StartUpFault
{
    std::string name;
    const DialectRow *row;
    std::function<void(SandboxOptions &)> fault;
    Tree tree;
    FirstSearch search;
    // The configuration document the sandbox serves instead of its own, with the placeholders
    // of SandboxOptions::configDocumentFile; empty for the sandbox's own.
    std::string document;
    bool configServerDown = false;
};

StartUpFault Case(const DialectRow &row,
                  const std::string &name,
                  std::function<void(SandboxOptions &)> fault,
                  Tree tree,
                  FirstSearch search,
                  std::string document = {},
                  bool configServerDown = false)
{
    return {InDialect(row, name),
            &row,
            std::move(fault),
            tree,
            search,
            std::move(document),
            configServerDown};
}

// The dialect's template, which the sandbox serves, with every `text` replaced by `replacement`.
std::string
FullDocumentWith(const DialectRow &row, const std::string &text, const std::string &replacement)
{
    std::string document(FaultDialectOf(row).configTemplate);
    EXPECT_NE(document.find(text), std::string::npos) << row.name << ": " << text;
    for (std::size_t at = document.find(text); at != std::string::npos;
         at = document.find(text, at + replacement.size())) {
        document.replace(at, text.size(), replacement);
    }
    return document;
}

// In every dialect the configuration faults, then every fault of the category answer (XML in
// every dialect) at start-up: a failed answer leaves the design-time tree, and the first search
// shows its page all the same.
std::vector<StartUpFault> StartUpFaults()
{
    const auto none = [](SandboxOptions &) {
    };
    std::vector<StartUpFault> faults;
    for (const DialectRow &row : DialectRows()) {
        // Names a document leaves out are the client's own, which are those of 2010: a search
        // with them works only where they are the dialect's.
        const FirstSearch withOwnNames = row.itemSearch == TaobaokeItemTraits::kMethod
                ? FirstSearch::ShowsPage
                : FirstSearch::Fails;
        const std::vector<StartUpFault> configFaults{
                Case(row,
                     "ConfigServerDown",
                     none,
                     Tree::DesignTime,
                     FirstSearch::FailsWithoutRequests,
                     {},
                     true),
                Case(
                        row,
                        "ConfigMissing",
                        [](SandboxOptions &o) { o.faults.config = SandboxFaults::Config::Missing; },
                        Tree::DesignTime,
                        FirstSearch::FailsWithoutRequests),
                Case(
                        row,
                        "ConfigPartial",
                        [](SandboxOptions &o) { o.faults.config = SandboxFaults::Config::Partial; },
                        Tree::Fetched,
                        withOwnNames),
                Case(row,
                     "ConfigNotXml",
                     none,
                     Tree::DesignTime,
                     FirstSearch::FailsWithoutRequests,
                     "<config><api><app_key>@APP_KEY@</app_key>"),
                Case(row,
                     "ConfigWithoutApi",
                     none,
                     Tree::DesignTime,
                     FirstSearch::FailsWithoutRequests,
                     FullDocumentWith(row, "api>", "apx>")),
                Case(row,
                     "ConfigSecretHoldsAnElement",
                     none,
                     Tree::DesignTime,
                     FirstSearch::FailsWithoutRequests,
                     FullDocumentWith(row,
                                      "<app_sec>@APP_SECRET@</app_sec>",
                                      "<app_sec><b>@APP_SECRET@</b></app_sec>")),
                // The item section is read up to the nested element; the names after it come
                // from the client's own (its extra group too is left unread).
                Case(row,
                     "ConfigItemNameHoldsAnElement",
                     none,
                     Tree::Fetched,
                     withOwnNames,
                     FullDocumentWith(row,
                                      "<keyword>" + row.keywordParam + "</keyword>",
                                      "<keyword><i>" + row.keywordParam + "</i></keyword>")),
        };
        faults.insert(faults.end(), configFaults.begin(), configFaults.end());
        // The member lookup's section, where the dialect makes the lookup.
        if (row.userLookup) {
            faults.push_back(Case(row,
                                  "ConfigUserElementHoldsAnElement",
                                  none,
                                  Tree::Fetched,
                                  FirstSearch::ShowsPage,
                                  FullDocumentWith(row,
                                                   "<location>location</location>",
                                                   "<location><x/>location</location>")));
        }
        for (const FaultKind &kind : FaultKindsFor(row, kCategories, "xml")) {
            const Tree tree = kind.effect == FaultEffect::Failure ? Tree::DesignTime
                    : kind.effect == FaultEffect::ExtraRows       ? Tree::FirstRows
                                                                  : Tree::Fetched;
            const auto fault = FaultOf(kind, kCategories);
            faults.push_back(Case(
                    row,
                    "Categories" + kind.name,
                    [fault](SandboxOptions &o) { fault(o.faults); },
                    tree,
                    FirstSearch::ShowsPage));
        }
    }
    return faults;
}

// "所有类目" and the names of the first 64 category rows of an overflowing answer: the
// top-level categories followed by the catalogue's others.
std::vector<std::string> FirstRowsTree()
{
    static const Catalogue catalogue(true);
    std::vector<const Category *> rows = catalogue.TopLevel();
    for (const Category &category : catalogue.Categories()) {
        if (std::find(rows.begin(), rows.end(), &category) == rows.end()) {
            rows.push_back(&category);
        }
    }
    rows.resize(std::min<std::size_t>(rows.size(), 64));
    return FetchedTreeOf(rows);
}

class StartUpFaultTest : public FaultFixture, public testing::WithParamInterface<StartUpFault>
{
protected:
    void TearDown() override
    {
        FaultFixture::TearDown();
        if (!m_documentFile.empty()) {
            std::filesystem::remove(m_documentFile);
        }
    }

    std::string WriteDocument(const std::string &document)
    {
        m_documentFile = (std::filesystem::temp_directory_path()
                          / ("velmora-fault-config-" + std::to_string(::getpid()) + ".xml"))
                                 .string();
        std::ofstream(m_documentFile, std::ios::binary) << document;
        return m_documentFile;
    }

private:
    std::string m_documentFile;
};

TEST_P(StartUpFaultTest, TheWindowOpensWithATreeAndTheFirstSearchEndsAsPromised)
{
    const StartUpFault &c = GetParam();
    SandboxOptions options = OptionsIn(*c.row);
    c.fault(options);
    if (!c.document.empty()) {
        options.configDocumentFile = WriteDocument(c.document);
    }
    StartSandbox(options);
    if (c.configServerDown) {
        deployment.siteRoot = ClosedSiteRoot();
    }
    CreateForm();
    form->FormCreate();
    ASSERT_TRUE(WaitIdle());
    ExpectWindowGivenBack();

    switch (c.tree) {
    case Tree::DesignTime:
        EXPECT_EQ(view.Texts(view.TopNodes()), DesignTimeTree());
        break;
    case Tree::Fetched:
        EXPECT_EQ(view.Texts(view.TopNodes()), FetchedTree());
        break;
    case Tree::FirstRows:
        EXPECT_EQ(view.Texts(view.TopNodes()), FirstRowsTree());
        break;
    }
    EXPECT_EQ(view.lowestCreditIndex, 0);
    EXPECT_EQ(view.highestCreditIndex, 19);
    EXPECT_EQ(view.categoryName, "所有类目");

    switch (c.search) {
    case FirstSearch::FailsWithoutRequests:
        ExpectFailureMessages(1);
        EXPECT_EQ(view.pages, std::vector<std::string>{EmptyResultsPage()});
        for (const RecordedRequest &request : sandbox->Requests()) {
            EXPECT_NE(request.path, "/router/rest") << request.method;
        }
        break;
    case FirstSearch::Fails: {
        ExpectFailureMessages(1);
        EXPECT_EQ(view.pages, std::vector<std::string>{EmptyResultsPage()});
        std::size_t searches = 0;
        for (const RecordedRequest &request : sandbox->Requests()) {
            searches += request.path == "/router/rest" && request.method != kCategories ? 1 : 0;
        }
        EXPECT_EQ(searches, 1u) << "one search, which the gateway refused";
        break;
    }
    case FirstSearch::ShowsPage: {
        ExpectFailureMessages(0);
        ASSERT_EQ(view.pages.size(), 2u);
        const auto blocks = ReadResultsPage(view.pages[1]);
        ASSERT_TRUE(blocks);
        EXPECT_EQ(blocks->size(), 40u);
        ExpectSellerColumns(*blocks, *c.row);
        break;
    }
    }

    // Whatever went wrong at start-up, the window stays usable: a category can be expanded and,
    // once that has ended, picked, without a crash or a message of its own; the pick's search
    // ends as the first search did.
    const std::size_t warnings = view.warnings.size();
    const std::size_t pages = view.pages.size();
    form->TreeView1Expanding(view.TopNodes()[1]);
    ASSERT_TRUE(WaitIdle());
    form->TreeView1Change(view.TopNodes()[1]);
    ASSERT_TRUE(WaitIdle());
    ExpectWindowGivenBack();
    const bool fails = c.search != FirstSearch::ShowsPage;
    EXPECT_EQ(view.warnings.size(), warnings + (fails ? 1 : 0));
    EXPECT_EQ(view.pages.size(), pages + (fails ? 1 : 2))
            << "the search's empty page, then its own";
}

INSTANTIATE_TEST_SUITE_P(StartUp,
                         StartUpFaultTest,
                         testing::ValuesIn(StartUpFaults()),
                         CaseNames::ByName());

} // namespace

} // namespace velmora
