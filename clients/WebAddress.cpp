#include "clients/WebAddress.h"

#include <curl/curl.h>

#include <memory>

namespace velmora {

namespace {

struct UrlDeleter
{
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};

struct TextDeleter
{
    void operator()(char *text) const { curl_free(text); }
};

WebAddress Refused(std::string problem)
{
    return {false, {}, std::move(problem)};
}

} // namespace

WebAddress ReadWebAddress(std::string_view address)
{
    if (address.find('\0') != std::string_view::npos) {
        return Refused("it holds a NUL byte");
    }
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) {
        return Refused("libcurl could not read it");
    }
    // Without CURLU_GUESS_SCHEME, which libcurl's own fetching adds; any scheme is read, so that
    // a foreign one is named.
    const std::string text(address);
    const CURLUcode parsed =
            curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
    // "127.0.0.1:8080/x" reads as the scheme "127.0.0.1" without its slashes.
    if (parsed == CURLUE_BAD_SCHEME || parsed == CURLUE_UNSUPPORTED_SCHEME
        || parsed == CURLUE_NO_SCHEME || parsed == CURLUE_BAD_SLASHES) {
        return Refused("it does not begin with http:// or https://");
    }
    if (parsed != CURLUE_OK) {
        return Refused(std::string("libcurl reads no address in it (") + curl_url_strerror(parsed)
                       + ")");
    }
    char *schemeText = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &schemeText, 0) != CURLUE_OK || !schemeText) {
        return Refused("libcurl reads no scheme in it");
    }
    const std::unique_ptr<char, TextDeleter> owned(schemeText);
    const std::string scheme(schemeText); // lower case, as libcurl hands every scheme out
    if (scheme != "http" && scheme != "https") {
        return Refused("its scheme is " + scheme + ", not http or https");
    }
    // The parse took the scheme from the start of the text, so the slashes follow its colon.
    const std::string_view rest = address.substr(scheme.size() + 1);
    if (rest.find_first_not_of('/') != 2) {
        return Refused("it needs exactly two slashes after " + scheme + ":");
    }
    return {true, scheme, {}};
}

bool IsPlainHttp(std::string_view address)
{
    return ReadWebAddress(address).scheme == "http";
}

} // namespace velmora
