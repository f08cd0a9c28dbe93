#pragma once

#include "sandbox/Catalogue.h"
#include "sandbox/ConfigDocument.h"
#include "sandbox/Dialect.h"
#include "sandbox/ImageStore.h"
#include "sandbox/Pages.h"
#include "sandbox/QueryString.h"
#include "sandbox/SandboxServer.h"

#include <string>
#include <string_view>

namespace velmora {

struct SiteAnswer
{
    int status = 200;
    std::string contentType;
    std::string body;
    std::string outcome = "ok"; // for the log
    std::string cacheControl{}; // the Cache-Control header, or empty for none
};

// Everything the sandbox serves besides the gateway: the publisher's configuration document
// and home page, the image host's badges and pictures, and the item, shop and search pages.
class SiteContent
{
public:
    // testerDocument: the text of a tester's configuration document, or empty for the built-in
    // one of the dialect.
    SiteContent(const Catalogue &catalogue,
                ConfigValues values,
                std::string siteRoot,
                std::string configPath,
                const std::string &testerDocument,
                Dialect dialect = Dialect::Of2010);

    // Safe to call from any number of threads.
    SiteAnswer
    Answer(const std::string &path, const QueryParams &params, SandboxFaults::Config config);

private:
    SiteAnswer Config(SandboxFaults::Config config) const;
    SiteAnswer Badge(std::string_view name) const;
    SiteAnswer Picture(std::string_view name);
    SiteAnswer Page(const std::string &path, const QueryParams &params) const;

    const Catalogue &m_catalogue;
    ConfigValues m_values;
    AffiliateValues m_affiliate;
    AffiliateValues m_partialAffiliate; // none in 2010, whose partial document has no pid
    std::string_view m_template;        // the dialect's built-in document
    std::string m_configPath;
    std::string m_document; // the tester's document, or the template, with this sandbox's values
    ImageStore m_images;
    Pages m_pages;
};

} // namespace velmora
