#pragma once

#include "sandbox/SandboxServer.h"
#include "tests/sandbox/GatewayAnswer.h"
#include "tests/sandbox/SandboxTestSupport.h"

#include <ctime>
#include <map>
#include <string>

namespace velmora {

// A sandbox speaking today's dialect on a free port, without log lines.
SandboxOptions TodayOptions();

// What a request to today's gateway carries besides its own parameters: the method, the format
// asked for (none when empty) and the current time, or the time given.
std::map<std::string, std::string> TodayParams(const std::string &method,
                                               const std::string &format = "json",
                                               std::time_t at = std::time(nullptr));

// The same for today's item search and link converter, with the sandbox's adzone.
std::map<std::string, std::string> AdzoneParams(const std::string &method,
                                                const std::string &format = "json");

// A gateway request signed as today's gateway checks it: every parameter sent, app_key included,
// in byte order of its name; every value fully percent-encoded.
std::string SortedSignedPath(const SandboxServer &sandbox,
                             std::map<std::string, std::string> params);

struct TodayCall
{
    RawAnswer raw;
    GatewayAnswer answer;
};

// A signed GET of the gateway with these parameters, read as the format they ask for; over https
// trusting the authority in caFile.
TodayCall CallGateway(const SandboxServer &sandbox,
                      const std::map<std::string, std::string> &params,
                      const std::string &caFile = {});

} // namespace velmora
