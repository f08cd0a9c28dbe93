#pragma once

#include <string>
#include <string_view>

namespace velmora {

// An address as libcurl reads it for fetching.
struct WebAddress
{
    // Whether it is an absolute http:// or https:// address; nothing else is ever fetched.
    bool valid = false;
    // "http" or "https" as libcurl fetches it (an address may spell it "HTTP"); empty when not
    // valid.
    std::string scheme;
    // Why it is refused, in a few plain words that never repeat the address; empty when valid.
    std::string problem;
};

// Reads the address with libcurl's URL parser, strictly: no scheme is guessed (libcurl would
// fetch "www.example.com/" over http), no scheme but http and https is taken, and the scheme is
// followed by exactly two slashes (libcurl 7.88 takes one or three, with no flag against it).
WebAddress ReadWebAddress(std::string_view address);

// Whether the address is one that libcurl fetches over plain http.
bool IsPlainHttp(std::string_view address);

} // namespace velmora
