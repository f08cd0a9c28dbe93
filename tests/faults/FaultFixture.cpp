#include "tests/faults/FaultFixture.h"

#include "controller/CategoryList.h"
#include "sandbox/Catalogue.h"

#include <sys/resource.h>

void FaultFixture::Start(SandboxOptions options)
{
    StartSandbox(std::move(options));
    CreateForm();
}

void FaultFixture::StartSandbox(SandboxOptions options)
{
    options.logRequests = false;
    options.hostileSellers = true;
    sandbox = std::make_unique<SandboxServer>(options);
    deployment.siteRoot = sandbox->SiteRoot();
    deployment.configPath = sandbox->ConfigPath();
    deployment.affiliateNick = "velmorapub";
    deployment.chatGroup = "80726415";
    deployment.webAddress = sandbox->SiteRoot();
    deployment.rankImageBase = sandbox->RankImageBase();
}

void FaultFixture::CreateForm()
{
    form = std::make_unique<TForm1>(view, deployment);
}

void FaultFixture::StartAndSearch(SandboxOptions options)
{
    Start(std::move(options));
    form->FormCreate();
    ASSERT_TRUE(WaitIdle());
}

void FaultFixture::TearDown()
{
    form.reset();
    EXPECT_EQ(view.OffThreadCalls(), 0);
    for (std::size_t i = 0; i < view.pages.size(); ++i) {
        EXPECT_TRUE(HasOnlyTemplateMarkup(view.pages[i])) << "page " << i;
    }
}

bool FaultFixture::WaitIdle(std::chrono::milliseconds timeout)
{
    return view.PumpUntil([this] { return !form->IsSearching() && view.controlsEnabled; }, timeout);
}

void FaultFixture::ExpectWindowGivenBack() const
{
    EXPECT_TRUE(view.controlsEnabled);
    ASSERT_FALSE(view.captions.empty());
    EXPECT_EQ(view.captions.back(), form->WindowCaption());
    EXPECT_FALSE(form->IsSearching());
}

void FaultFixture::ExpectFailureMessages(std::size_t count) const
{
    ASSERT_EQ(view.warnings.size(), count);
    for (const FakeWindowView::Warning &warning : view.warnings) {
        EXPECT_EQ(warning.text, "没有找到相关商品");
        EXPECT_EQ(warning.caption, form->WindowCaption());
    }
}

std::vector<RecordedRequest> FaultFixture::RequestsOf(const std::string &method) const
{
    std::vector<RecordedRequest> found;
    for (RecordedRequest &request : sandbox->Requests()) {
        if (request.method == method) {
            found.push_back(std::move(request));
        }
    }
    return found;
}

std::vector<std::string> FaultFixture::DesignTimeTree() const
{
    std::vector<std::string> names;
    for (const CategoryEntry &entry : kDesignTimeCategories) {
        names.emplace_back(entry.name);
    }
    return names;
}

std::vector<std::string> FaultFixture::FetchedTree() const
{
    static const Catalogue catalogue(true);
    std::vector<std::string> names{"所有类目"};
    for (const Category *top : catalogue.TopLevel()) {
        if (!IsExcludedCategory(top->name)) {
            names.push_back(top->name);
        }
    }
    return names;
}

long PeakResidentBytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}
