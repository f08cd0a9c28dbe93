/*
 * Serves every non-gateway address from its path: the configuration document at its exact path,
 * badges under /newrank/, pictures under /pic/ and pages otherwise, with 404 for whatever it
 * cannot match. The constructor fills the configuration document once, so a normal request returns
 * stored text; only the partial fault builds a document per request. Badges and pictures carry a
 * day-long Cache-Control header, and the other answers carry none.
 */
#include "sandbox/SiteContent.h"

#include "common/DecimalText.h"
#include "sandbox/Links.h"

#include <optional>

namespace velmora {

namespace {

// Answer strips these prefixes before it hands the rest on, so "/newrank/b_red_1.gif" reaches
// Badge as "b_red_1.gif".
constexpr std::string_view kBadgePrefix = "/newrank/";
constexpr std::string_view kPicturePrefix = "/pic/";
// Within /pic/, a name starting with this is a shop picture keyed by sid; any other name is read
// as an item id.
constexpr std::string_view kShopPicturePrefix = "shop";
constexpr std::string_view kXml = "text/xml;charset=UTF-8";
constexpr std::string_view kHtml = "text/html;charset=UTF-8";
// A picture or a badge never changes at its address, as an image host's do not: a browser may
// keep it a day. Nothing else the site serves may be kept, as it may change at any time.
constexpr std::string_view kImageCacheControl = "public, max-age=86400";

// Every miss answers this; the fourth member is the outcome written to the log.
SiteAnswer NotFound()
{
    return {404, "text/plain;charset=UTF-8", "Not Found\n", "not found"};
}

} // namespace

// Member order matters here. m_affiliate and m_configPath read siteRoot and configPath before
// m_pages takes them by move, and m_document is filled from m_template and m_affiliate, both of
// which are set earlier.
SiteContent::SiteContent(const Catalogue &catalogue,
                         ConfigValues values,
                         std::string siteRoot,
                         std::string configPath,
                         const std::string &testerDocument,
                         Dialect dialect)
    : m_catalogue(catalogue)
    , m_values(std::move(values))
    , m_affiliate{std::string(kPublisherId), siteRoot + "search"}
    , m_partialAffiliate(dialect == Dialect::Today ? m_affiliate : AffiliateValues{})
    , m_template(dialect == Dialect::Today ? TodayConfigTemplate() : ConfigTemplate())
    , m_configPath("/" + configPath)
    , m_document(FillConfigPlaceholders(
              testerDocument.empty() ? m_template : testerDocument, m_values, m_affiliate))
    , m_pages(catalogue, std::move(siteRoot), std::move(configPath))
{}

SiteAnswer SiteContent::Answer(const std::string &path,
                               const QueryParams &params,
                               SandboxFaults::Config config)
{
    // Exact match only: the same path with a trailing slash falls through to Page and answers 404.
    if (path == m_configPath) {
        return Config(config);
    }
    if (path.starts_with(kBadgePrefix)) {
        return Badge(std::string_view(path).substr(kBadgePrefix.size()));
    }
    if (path.starts_with(kPicturePrefix)) {
        return Picture(std::string_view(path).substr(kPicturePrefix.size()));
    }
    return Page(path, params);
}

SiteAnswer SiteContent::Config(SandboxFaults::Config config) const
{
    // Missing answers the 404 with its own log outcome. Partial builds from the dialect's template
    // even when a tester's document was given.
    switch (config) {
    case SandboxFaults::Config::Missing: {
        SiteAnswer answer = NotFound();
        answer.outcome = "fault config-missing";
        return answer;
    }
    case SandboxFaults::Config::Partial:
        return {200,
                std::string(kXml),
                PartialConfigDocument(m_template, m_values, m_partialAffiliate),
                "fault config-partial"};
    case SandboxFaults::Config::Normal:
        break;
    }
    // Normal: the document filled at construction, with outcome "ok" and no cache header.
    return {200, std::string(kXml), m_document};
}

SiteAnswer SiteContent::Badge(std::string_view name) const
{
    const std::string *badge = m_images.Badge(name);
    // A badge name the image store does not know answers 404.
    if (!badge) {
        return NotFound();
    }
    return {200, "image/gif", *badge, "ok", std::string(kImageCacheControl)};
}

// "<iid>.jpg", "<iid>.jpg_160x160.jpg" and "shop<sid>.jpg" of the catalogue only, so that the
// picture cache stays bounded.
SiteAnswer SiteContent::Picture(std::string_view name)
{
    // kPictureSuffix is stripped first, so a name carrying it must then end in ".jpg" like a plain
    // one.
    if (name.ends_with(kPictureSuffix)) {
        name.remove_suffix(kPictureSuffix.size());
    }
    if (!name.ends_with(".jpg")) {
        return NotFound();
    }
    // Drops ".jpg": "shop12.jpg" becomes "shop12" and "42.jpg" becomes "42".
    name.remove_suffix(4);
    if (name.starts_with(kShopPicturePrefix)) {
        const auto sid = WholeNumber(name.substr(kShopPicturePrefix.size()));
        // A sid that is not a whole number, or that names no seller, answers 404, so only the
        // catalogue's shops ever reach the image store.
        if (!sid || !m_catalogue.FindSellerBySid(*sid)) {
            return NotFound();
        }
        return {200, "image/jpeg", m_images.Picture(*sid), "ok", std::string(kImageCacheControl)};
    }
    const auto iid = WholeNumber(name);
    const Item *item = iid ? m_catalogue.FindItem(*iid) : nullptr;
    if (!item) {
        return NotFound();
    }
    // An item with no kind of its own takes its category's name; this relies on every catalogue
    // item's cid naming a category.
    const std::string_view kind =
            item->kind.empty() ? m_catalogue.FindCategory(item->cid)->name : item->kind;
    return {200,
            "image/jpeg",
            m_images.Picture(item->iid, kind),
            "ok",
            std::string(kImageCacheControl)};
}

// Four paths are served. At /item and /shop, an id that is not a whole number answers 404, and so
// does an empty result from the page builder; /search hands q straight to SearchHtml.
SiteAnswer SiteContent::Page(const std::string &path, const QueryParams &params) const
{
    std::optional<std::string> page;
    if (path == "/") {
        page = m_pages.HomeHtml();
    } else if (path == "/item") {
        const auto iid = WholeNumber(ParamValue(params, "id"));
        page = iid ? m_pages.ItemHtml(*iid) : std::nullopt;
    } else if (path == "/shop") {
        const auto sid = WholeNumber(ParamValue(params, "sid"));
        page = sid ? m_pages.ShopHtml(*sid) : std::nullopt;
    } else if (path == "/search") {
        page = m_pages.SearchHtml(ParamValue(params, "q"));
    }
    if (!page) {
        return NotFound();
    }
    return {200, std::string(kHtml), std::move(*page)};
}

} // namespace velmora
