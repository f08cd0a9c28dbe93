// Start-up against a configuration server and a category service that fail: the window still
// opens with a tree, and the first search ends as promised.

#include "controller/ResultsPage.h"
#include "sandbox/Catalogue.h"
#include "sandbox/ConfigDocument.h"
#include "sandbox/GatewayError.h"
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
    ShowsPage,            // a full page with its sellers
};

struct StartUpFault
{
    std::string name;
    std::function<void(SandboxOptions &)> fault;
    Tree tree;
    FirstSearch search;
    // The configuration document the sandbox serves instead of its own, with the placeholders
    // of SandboxOptions::configDocumentFile; empty for the sandbox's own.
    std::string document;
    bool configServerDown = false;
};

StartUpFault Case(std::string name,
                  std::function<void(SandboxOptions &)> fault,
                  Tree tree,
                  FirstSearch search,
                  std::string document = {},
                  bool configServerDown = false)
{
    return {std::move(name), std::move(fault), tree, search, std::move(document), configServerDown};
}

// The sandbox's full document with every `text` replaced by `replacement`.
std::string FullDocumentWith(const std::string &text, const std::string &replacement)
{
    std::string document = FullConfigDocument({"@APP_KEY@", "@APP_SECRET@", "@GATEWAY_URL@"});
    EXPECT_NE(document.find(text), std::string::npos) << text;
    for (std::size_t at = document.find(text); at != std::string::npos;
         at = document.find(text, at + replacement.size())) {
        document.replace(at, text.size(), replacement);
    }
    return document;
}

// The configuration faults, then every fault of the category answer at start-up: a failed
// answer leaves the design-time tree, and the first search shows its page all the same.
std::vector<StartUpFault> StartUpFaults()
{
    const auto none = [](SandboxOptions &) {
    };
    std::vector<StartUpFault> faults{
            Case("ConfigServerDown",
                 none,
                 Tree::DesignTime,
                 FirstSearch::FailsWithoutRequests,
                 {},
                 true),
            Case(
                    "ConfigMissing",
                    [](SandboxOptions &o) { o.faults.config = SandboxFaults::Config::Missing; },
                    Tree::DesignTime,
                    FirstSearch::FailsWithoutRequests),
            Case(
                    "ConfigPartial",
                    [](SandboxOptions &o) { o.faults.config = SandboxFaults::Config::Partial; },
                    Tree::Fetched,
                    FirstSearch::ShowsPage),
            Case("ConfigNotXml",
                 none,
                 Tree::DesignTime,
                 FirstSearch::FailsWithoutRequests,
                 "<config><api><app_key>@APP_KEY@</app_key>"),
            Case("ConfigWithoutApi",
                 none,
                 Tree::DesignTime,
                 FirstSearch::FailsWithoutRequests,
                 FullDocumentWith("api>", "apx>")),
            Case("ConfigSecretHoldsAnElement",
                 none,
                 Tree::DesignTime,
                 FirstSearch::FailsWithoutRequests,
                 FullDocumentWith("<app_sec>@APP_SECRET@</app_sec>",
                                  "<app_sec><b>@APP_SECRET@</b></app_sec>")),
            // The item section is read up to the nested element; the names after it come from
            // the client's defaults, which the gateway accepts.
            Case("ConfigItemNameHoldsAnElement",
                 none,
                 Tree::Fetched,
                 FirstSearch::ShowsPage,
                 FullDocumentWith("<keyword>keyword</keyword>",
                                  "<keyword><i>keyword</i></keyword>")),
            Case("ConfigUserElementHoldsAnElement",
                 none,
                 Tree::Fetched,
                 FirstSearch::ShowsPage,
                 FullDocumentWith("<location>location</location>",
                                  "<location><x/>location</location>")),
    };
    for (const FaultKind &kind : FaultKinds()) {
        const Tree tree = kind.effect == FaultEffect::Failure ? Tree::DesignTime
                : kind.effect == FaultEffect::ExtraRows       ? Tree::FirstRows
                                                              : Tree::Fetched;
        const auto fault = FaultOf(kind, kCategories);
        faults.push_back(Case(
                "Categories" + kind.name,
                [fault](SandboxOptions &o) { fault(o.faults); },
                tree,
                FirstSearch::ShowsPage));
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
    SandboxOptions options;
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
    case FirstSearch::ShowsPage: {
        ExpectFailureMessages(0);
        ASSERT_EQ(view.pages.size(), 2u);
        const auto blocks = ReadResultsPage(view.pages[1]);
        ASSERT_TRUE(blocks);
        EXPECT_EQ(blocks->size(), 40u);
        for (const ShownBlock &block : *blocks) {
            EXPECT_FALSE(block.location.empty());
            EXPECT_FALSE(block.badge.empty());
        }
        break;
    }
    }

    // Whatever went wrong at start-up, the window stays usable: a category can be picked and
    // expanded without a crash or a message of its own.
    const std::size_t warnings = view.warnings.size();
    form->TreeView1Expanding(view.TopNodes()[1]);
    form->TreeView1Change(view.TopNodes()[1]);
    ASSERT_TRUE(WaitIdle());
    ExpectWindowGivenBack();
    EXPECT_EQ(view.warnings.size(),
              warnings + (c.search == FirstSearch::FailsWithoutRequests ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(StartUp,
                         StartUpFaultTest,
                         testing::ValuesIn(StartUpFaults()),
                         CaseNames::ByName());

} // namespace

} // namespace velmora
