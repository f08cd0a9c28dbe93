/*
 * Sets up and checks the fault fixture. The sandbox starts with hostile sellers on top of whatever
 * options the test gave. Teardown runs the base teardown, then checks the markup of every page the
 * view received. The Expect helpers compare the fake view's recorded state with the form's.
 */
#include "tests/faults/FaultFixture.h"

#include "controller/CategoryList.h"
#include "sandbox/Catalogue.h"

#include <sys/resource.h>

#include <utility>

namespace velmora {

void FaultFixture::StartSandbox(SandboxOptions options)
{
    // Set before the options are passed on, so no fault test can start the sandbox without hostile
    // sellers.
    options.hostileSellers = true;
    SandboxFormTest::StartSandbox(std::move(options));
}

void FaultFixture::TearDown()
{
    // The base teardown destroys the form first, so the pages checked below are all the form will
    // show.
    SandboxFormTest::TearDown();
    for (std::size_t i = 0; i < view.pages.size(); ++i) {
        EXPECT_TRUE(HasOnlyTemplateMarkup(view.pages[i])) << "page " << i;
    }
}

SandboxOptions FaultFixture::OptionsIn(const DialectRow &row)
{
    SandboxOptions options;
    options.dialect = row.dialect;
    return options;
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

void FaultFixture::ExpectSellerColumns(const std::vector<ShownBlock> &blocks, const DialectRow &row)
{
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_FALSE(blocks[i].location.empty()) << "block " << i;
        EXPECT_EQ(blocks[i].badge.empty(), !row.userLookup) << "block " << i;
    }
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
    // Built once and shared by every call.
    static const Catalogue catalogue(true);
    return FetchedTreeOf(catalogue.TopLevel());
}

long PeakResidentBytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is taken as kilobytes here: 2048 becomes 2,097,152 bytes.
    return usage.ru_maxrss * 1024L;
}

} // namespace velmora
