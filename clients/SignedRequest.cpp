#include "clients/SignedRequest.h"

#include "common/Md5.h"
#include "common/PercentCoding.h"

#include <algorithm>
#include <ctime>

namespace velmora {

namespace {

void AppendUrlForm(std::string &out, const RequestParam &param)
{
    switch (param.kind) {
    case ValueKind::Text:
    case ValueKind::Timestamp:
        AppendEveryByteEscaped(out, param.value);
        return;
    case ValueKind::Plain:
    case ValueKind::Fields:
        AppendUnsafeBytesEscaped(out, param.value);
        return;
    }
}

} // namespace

std::string LocalTimestamp()
{
    return LocalTimestampAt(std::time(nullptr));
}

std::string LocalTimestampAt(std::time_t instant)
{
    std::tm local{};
    localtime_r(&instant, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

SignedRequest SignRequest(const RequestFrame &frame, const std::vector<RequestParam> &params)
{
    // Sized once: a text value grows threefold in the URL.
    std::size_t valueBytes = frame.appKey.size();
    for (const RequestParam &param : params) {
        valueBytes += param.name.size() + param.value.size() + 2;
    }
    SignedRequest request;
    request.signText.reserve(2 * frame.appSecret.size() + frame.appKeyName.size() + valueBytes);
    request.url.reserve(frame.gatewayUrl.size() + frame.appKeyName.size() + frame.signName.size()
                        + 3 * valueBytes + 40);

    // The gateway signs the parameters in the byte order of the names as sent, the key's
    // included: a renamed parameter takes the place its new name sorts to. With the marketplace's
    // own names that is the order of the clients' tables, the key first. Equal names keep it.
    struct Sent
    {
        std::string_view name;
        const RequestParam *param; // none: the application key
    };

    std::vector<Sent> sent;
    sent.reserve(params.size() + 1);
    sent.push_back({frame.appKeyName, nullptr});
    for (const RequestParam &param : params) {
        sent.push_back({param.name, &param});
    }
    // Documents with the marketplace's names are in order already: no sort, and no buffer for it.
    if (!std::ranges::is_sorted(sent, {}, &Sent::name)) {
        std::ranges::stable_sort(sent, {}, &Sent::name);
    }

    // The relay signs what it is sent: the program then builds no sign text at all.
    const bool sign = frame.signing == Signing::Secret;
    std::string &signText = request.signText;
    std::string &url = request.url;
    if (sign) {
        signText.append(frame.appSecret);
    }
    url.append(frame.gatewayUrl).append("?");
    for (const Sent &entry : sent) {
        const std::string_view value = entry.param ? entry.param->value : frame.appKey;
        // Text is UTF-8 throughout the program, so its sign form is the value itself.
        if (sign) {
            signText.append(entry.name).append(value);
        }
        url.append(entry.name).append("=");
        if (entry.param) {
            AppendUrlForm(url, *entry.param);
        } else {
            AppendUnsafeBytesEscaped(url, frame.appKey);
        }
        url.append("&");
    }
    if (!sign) {
        url.pop_back(); // the "&" that the sign pair would have followed
        return request;
    }
    signText.append(frame.appSecret);
    url.append(frame.signName).append("=").append(Md5Hex(signText));
    return request;
}

} // namespace velmora
