#pragma once

#include "controller/Form1.h"
#include "controller/SellerLink.h"
#include "harness/FakeWindowView.h"
#include "sandbox/Catalogue.h"
#include "sandbox/SandboxServer.h"
#include "tests/controller/ExcludedCategoryNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

inline constexpr const char *kItemSearch = "taobao.taobaoke.items.get";
inline constexpr const char *kUserLookup = "taobao.users.get";
inline constexpr const char *kCategories = "taobao.itemcats.get";
inline constexpr const char *kShopLookup = "taobao.shop.get";
inline constexpr const char *kShopLink = "taobao.taobaoke.shops.convert";
inline constexpr const char *kKeywordLink = "taobao.taobaoke.listurl.get";

// The top-level nodes of a tree built from fetched category rows: "所有类目", then the name of
// every row in order, except the excluded names.
inline std::vector<std::string> FetchedTreeOf(const std::vector<const Category *> &rows)
{
    std::vector<std::string> names{"所有类目"};
    for (const Category *row : rows) {
        const auto &excluded = kExcludedCategoryNames;
        if (std::find(excluded.begin(), excluded.end(), row->name) == excluded.end()) {
            names.push_back(row->name);
        }
    }
    return names;
}

// The sellers of the page's seller links, in order.
inline std::vector<LinkedSeller> LinkedSellers(const std::string &page)
{
    std::vector<LinkedSeller> sellers;
    for (std::size_t at = page.find(kSellerLinkPrefix); at != std::string::npos;
         at = page.find(kSellerLinkPrefix, at + 1)) {
        const std::size_t end = page.find('"', at);
        sellers.push_back(*SellerFromLink(page.substr(at, end - at)));
    }
    return sellers;
}

inline std::vector<std::string> SellerNicks(const std::string &page)
{
    std::vector<std::string> nicks;
    for (const LinkedSeller &seller : LinkedSellers(page)) {
        nicks.push_back(seller.nick);
    }
    return nicks;
}

inline std::size_t BlockCount(const std::string &page)
{
    std::size_t count = 0;
    for (std::size_t at = page.find("<div class=\"mydiv\">"); at != std::string::npos;
         at = page.find("<div class=\"mydiv\">", at + 1)) {
        ++count;
    }
    return count;
}

// The main window's logic against the sandbox marketplace: the sandbox runs in-process on a free
// port without log lines, the fake window stands in for the display and the test's thread is the
// main thread. No view call may come from another thread.
class SandboxFormTest : public testing::Test
{
protected:
    // The sandbox, then the window's logic on it.
    void Start(SandboxOptions options = {})
    {
        StartSandbox(std::move(options));
        CreateForm();
    }

    virtual void StartSandbox(SandboxOptions options)
    {
        options.logRequests = false;
        sandbox = std::make_unique<SandboxServer>(options);
        deployment.siteRoot = sandbox->SiteRoot();
        deployment.configPath = sandbox->ConfigPath();
        deployment.affiliateNick = "velmorapub";
        deployment.chatGroup = "80726415";
        deployment.webAddress = sandbox->SiteRoot();
        deployment.rankImageBase = sandbox->RankImageBase();
    }

    void CreateForm() { form = std::make_unique<TForm1>(view, deployment); }

    // Start, FormCreate, and the first search run to its end.
    void StartAndSearch(SandboxOptions options = {})
    {
        Start(std::move(options));
        form->FormCreate();
        ASSERT_TRUE(WaitIdle());
    }

    void TearDown() override
    {
        form.reset();
        EXPECT_EQ(view.OffThreadCalls(), 0);
    }

    // Runs the main thread's tasks until no run is active and the window is given back.
    bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        return view.PumpUntil([this] { return !form->IsSearching() && view.controlsEnabled; },
                              timeout);
    }

    std::vector<RecordedRequest> RequestsOf(const std::string &method) const
    {
        std::vector<RecordedRequest> found;
        for (RecordedRequest &request : sandbox->Requests()) {
            if (request.method == method) {
                found.push_back(std::move(request));
            }
        }
        return found;
    }

    TreeNode TopNodeWithId(std::int64_t id) const
    {
        for (const TreeNode node : view.TopNodes()) {
            if (view.NodeId(node) == id) {
                return node;
            }
        }
        return {};
    }

    std::unique_ptr<SandboxServer> sandbox;
    FakeWindowView view;
    Deployment deployment;
    std::unique_ptr<TForm1> form;
};

} // namespace velmora
