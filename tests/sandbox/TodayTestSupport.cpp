#include "tests/sandbox/TodayTestSupport.h"

#include "clients/HttpClient.h"
#include "clients/SignedRequest.h"
#include "common/Md5.h"
#include "common/PercentCoding.h"
#include "sandbox/Links.h"

namespace velmora {

SandboxOptions TodayOptions()
{
    SandboxOptions options = QuietOptions();
    options.dialect = Dialect::Today;
    return options;
}

std::map<std::string, std::string>
TodayParams(const std::string &method, const std::string &format, std::time_t at)
{
    std::map<std::string, std::string> params{{"method", method},
                                              {"v", "2.0"},
                                              {"sign_method", "md5"},
                                              {"timestamp", LocalTimestampAt(at)}};
    if (!format.empty()) {
        params["format"] = format;
    }
    return params;
}

std::map<std::string, std::string> AdzoneParams(const std::string &method,
                                                const std::string &format)
{
    auto params = TodayParams(method, format);
    params["adzone_id"] = std::string(kAdzoneId);
    return params;
}

std::string SortedSignedPath(const SandboxServer &sandbox,
                             std::map<std::string, std::string> params)
{
    params["app_key"] = sandbox.AppKey();
    std::string signText = sandbox.AppSecret();
    std::string path = "/router/rest?";
    for (const auto &[name, value] : params) {
        signText += name + value;
        path += name + "=" + UrlEncode(value) + "&";
    }
    signText += sandbox.AppSecret();
    return path + "sign=" + Md5Hex(signText);
}

TodayCall CallGateway(const SandboxServer &sandbox,
                      const std::map<std::string, std::string> &params,
                      const std::string &caFile)
{
    RawAnswer raw;
    if (caFile.empty()) {
        raw = RawGet(sandbox, SortedSignedPath(sandbox, params));
    } else {
        HttpClient http;
        http.SetCaFile(caFile);
        raw.body = http.Get(sandbox.SiteRoot() + SortedSignedPath(sandbox, params).substr(1));
        raw.received = true;
        raw.status = 200;
    }
    const auto format = params.find("format");
    GatewayAnswer answer(raw.body, format != params.end() && format->second == "json");
    return {std::move(raw), std::move(answer)};
}

} // namespace velmora
