#pragma once

// The part of the relay's cached-answer path that does not depend on the HTTP library: the cache
// key of a request and the cache itself. The three prototype servers share it, so that only the
// library differs between them.
//
// Every prototype is started as  SERVER PORT QUERY BODY_FILE CONNECTION_LIMIT : it listens on
// 127.0.0.1:PORT (0: an ephemeral port; the port is printed on standard output either way) and
// answers the request whose query string is QUERY with the bytes of BODY_FILE.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace relay_bench {

using Parameters = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view kAnswerPath = "/router/rest";
inline constexpr std::string_view kAnswerContentType = "application/json;charset=utf-8";

inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Form decoding, as the libraries apply it to a query: %XX and '+' for a space. A malformed
// escape is kept as it stands.
inline std::string PercentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0
                   && HexDigitValue(text[i + 2]) >= 0) {
            decoded +=
                    static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

inline Parameters ParseQuery(std::string_view query)
{
    Parameters parameters;
    while (!query.empty()) {
        const auto end = query.find('&');
        const auto pair = query.substr(0, end);
        if (!pair.empty()) {
            const auto equals = pair.find('=');
            parameters.emplace_back(PercentDecoded(pair.substr(0, equals)),
                                    equals == std::string_view::npos
                                            ? std::string()
                                            : PercentDecoded(pair.substr(equals + 1)));
        }
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    }
    return parameters;
}

// The method and the parameters in name order, without the timestamp, which differs between two
// otherwise identical requests. No key (nullopt) for a request that names no method.
inline std::optional<std::string> CacheKeyOf(const Parameters &parameters)
{
    std::map<std::string_view, std::string_view> sorted;
    for (const auto &[name, value] : parameters) {
        if (name != "timestamp")
            sorted.insert_or_assign(name, value);
    }
    const auto method = sorted.find("method");
    if (method == sorted.end())
        return std::nullopt;
    std::string key(method->second);
    for (const auto &[name, value] : sorted) {
        if (name == "method")
            continue;
        key.append(1, '\n').append(name).append(1, '=').append(value);
    }
    return key;
}

class AnswerCache
{
public:
    void Store(std::string key, std::string body)
    {
        const std::lock_guard lock(m_mutex);
        m_answers.insert_or_assign(std::move(key),
                                   std::make_shared<const std::string>(std::move(body)));
    }

    // A shared body, so that the copy into the response happens outside the lock.
    std::shared_ptr<const std::string> Find(const std::string &key) const
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_answers.find(key);
        return found == m_answers.end() ? nullptr : found->second;
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<const std::string>> m_answers;
};

struct PrototypeSetup
{
    unsigned short port = 0;
    unsigned connectionLimit = 0;
};

// Reads the command line and fills the cache with its one answer; exits on a bad command line.
inline PrototypeSetup ReadCommandLine(int argc, char **argv, AnswerCache &cache)
{
    if (argc != 5) {
        std::cerr << "usage: " << argv[0] << " PORT QUERY BODY_FILE CONNECTION_LIMIT\n";
        std::exit(2);
    }
    std::ifstream bodyFile(argv[3], std::ios::binary);
    std::string body(std::istreambuf_iterator<char>(bodyFile), {});
    const auto key = CacheKeyOf(ParseQuery(argv[2]));
    if (!bodyFile || body.empty() || !key) {
        std::cerr << argv[0] << ": no body in " << argv[3] << " or no method in the query\n";
        std::exit(2);
    }
    cache.Store(*key, std::move(body));
    return {static_cast<unsigned short>(std::stoul(argv[1])),
            static_cast<unsigned>(std::stoul(argv[4]))};
}

} // namespace relay_bench
