// Prints the results page that the program shows first (all categories, page 1) against a
// running sandbox: the start-up benchmark's floor program shows this same page.
//
//   velmora_page_sample SITE_ROOT > page.html

#include "controller/Form1.h"
#include "controller/ResultsPage.h"
#include "tests/controller/FakeWindowView.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: velmora_page_sample SITE_ROOT\n", stderr);
        return 2;
    }
    const std::string siteRoot = argv[1];
    FakeWindowView view;
    TForm1 form(view,
                Deployment{siteRoot,
                           VELMORA_CONFIG_PATH,
                           VELMORA_AFFILIATE_NICK,
                           VELMORA_CHAT_GROUP,
                           siteRoot,
                           siteRoot + "newrank/"});
    form.FormCreate();
    view.PumpUntil([&] { return !form.IsSearching() && view.controlsEnabled; });
    if (view.pages.empty() || view.pages.back() == EmptyResultsPage()) {
        std::fputs("velmora_page_sample: the first search showed no results\n", stderr);
        return 1;
    }
    std::fputs(view.pages.back().c_str(), stdout);
    return 0;
}
