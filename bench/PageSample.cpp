// Prints the results page that the program shows first (all categories, page 1) against a
// running sandbox: the start-up benchmark's floor program shows this same page.
//
//   velmora_page_sample SITE_ROOT [--ca-file FILE] > page.html
//
// --ca-file: the sandbox serves https with the authority of FILE, which the sample trusts.

#include "CompiledDeployment.h"
#include "controller/Form1.h"
#include "controller/ResultsPage.h"
#include "harness/FakeWindowView.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace velmora {} // namespace velmora

using namespace velmora;

int main(int argc, char **argv)
{
    const bool trusting = argc == 4 && std::string_view(argv[2]) == "--ca-file";
    if (argc != 2 && !trusting) {
        std::fputs("usage: velmora_page_sample SITE_ROOT [--ca-file FILE]\n", stderr);
        return 2;
    }
    const std::string siteRoot = argv[1];
    FakeWindowView view;
    // The compiled values, with every address moved to the sandbox at SITE_ROOT.
    Deployment deployment = CompiledDeployment();
    deployment.siteRoot = siteRoot;
    deployment.webAddress = siteRoot;
    deployment.rankImageBase = siteRoot + "newrank/";
    deployment.gatewayUrl = siteRoot + "router/rest";
    deployment.caFile = trusting ? argv[3] : "";
    TForm1 form(view, deployment);
    form.FormCreate();
    view.PumpUntil([&] { return !form.IsSearching() && view.controlsEnabled; });
    if (view.pages.empty() || view.pages.back() == EmptyResultsPage()) {
        std::fputs("velmora_page_sample: the first search showed no results\n", stderr);
        return 1;
    }
    std::fputs(view.pages.back().c_str(), stdout);
    return 0;
}
