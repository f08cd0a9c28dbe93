/*
 * Turns a transfer report into a publisher-facing verdict: a short outcome and one advice line
 * naming the server, the address and the setting to correct. TransferVerdict switches on the
 * transfer status, handing HTTP status codes to HttpStatusAdvice, and SecondsText formats the
 * program's wait for the timeout advice.
 */
#include "checker/TransferVerdict.h"

namespace velmora {

namespace {

// Sorts the status into missing (404, 410), needing a login (401, 403), server error (500 and up)
// and anything else, such as 302 or 400, where the address itself is suspected.
std::string HttpStatusAdvice(long status, const TransferTarget &target)
{
    const std::string answered =
            target.server + " answered HTTP " + std::to_string(status) + " for " + target.address;
    if (status == 404 || status == 410) {
        return answered + ": there is nothing at that address; put it there, or correct "
                + target.source;
    }
    if (status == 401 || status == 403) {
        return answered + ": it must be readable without a login";
    }
    if (status >= 500) {
        return answered + ": the server failed; see its log, or try again later";
    }
    return answered + ": correct " + target.source + " if the address is wrong";
}

} // namespace

std::string SecondsText(std::chrono::milliseconds duration)
{
    const long long ms = duration.count();
    // Whole seconds, then the milliseconds as a fraction with trailing zeros dropped: 250 ms gives
    // "0" and rest 250, "250" becomes "25", so "0.25 s"; 1005 ms gives "1.005 s"; 15000 ms has no
    // rest and gives "15 s".
    std::string text = std::to_string(ms / 1000);
    if (const long long rest = ms % 1000; rest != 0) {
        // Adding 1000 before printing and dropping the first digit keeps leading zeros: rest 5
        // gives "1005", then "005".
        std::string fraction = std::to_string(1000 + rest).substr(1);
        while (fraction.back() == '0') {
            fraction.pop_back();
        }
        text += "." + fraction;
    }
    return text + " s";
}

Verdict TransferVerdict(const TransferReport &transfer, const TransferTarget &target)
{
    // A verdict starts failed with one empty advice line, which each failing case fills through
    // the reference below; only the Ok case passes, and it drops that line so a passed step
    // carries no advice.
    Verdict verdict{false, {}, {}};
    std::string &advice = verdict.advice.emplace_back();
    switch (transfer.status) {
    case TransferStatus::Ok:
        verdict.passed = true;
        verdict.outcome = "answered";
        verdict.advice.clear();
        break;
    case TransferStatus::TimedOut:
        verdict.outcome = "timed out";
        advice = "no whole answer from " + target.server + " at " + target.address + " within "
                + SecondsText(target.timeout) + ", as long as the program waits: check that the "
                + "server is up and not overloaded";
        break;
    case TransferStatus::ConnectionRefused:
        verdict.outcome = "connection refused";
        advice = "nothing answers at " + target.address + ": start " + target.server
                + " there, or correct " + target.source;
        break;
    case TransferStatus::HostNotFound:
        verdict.outcome = "host not found";
        advice = "the host of " + target.address + " is not known: correct " + target.source;
        break;
    case TransferStatus::HttpStatus:
        // The outcome shows the bare status code, while the advice line adds which server answered
        // and for which address.
        verdict.outcome = "HTTP " + std::to_string(transfer.httpStatus);
        advice = HttpStatusAdvice(transfer.httpStatus, target);
        break;
    case TransferStatus::TooLarge:
        verdict.outcome = "answer too large";
        advice = target.server + " at " + target.address + " sent more than the program takes ("
                + transfer.message + "): is that address really " + target.server + "?";
        break;
    case TransferStatus::TransportError:
        verdict.outcome = "transfer failed";
        advice = "the transfer from " + target.server + " at " + target.address
                + " broke off before the whole answer came (" + transfer.message
                + "): check the server and the network between";
        break;
    case TransferStatus::CertificateRefused:
        verdict.outcome = "certificate not trusted";
        advice = "the certificate of " + target.server + " at " + target.address
                + " is not trusted (" + transfer.message
                + "): the server must show a certificate for its host name from an authority "
                  "the system trusts; for an authority of your own, name its certificate in "
                  "VELMORA_CA_FILE";
        break;
    case TransferStatus::RefusedScheme:
        verdict.outcome = "not an http address";
        // The message says why, in libcurl's reading, and never holds the address.
        advice = target.address + " is refused, " + transfer.message
                + "; nothing was sent: correct " + target.source;
        break;
    case TransferStatus::Stopped:
        verdict.outcome = "stopped";
        advice = "the transfer was stopped before it ended";
        break;
    }
    return verdict;
}

} // namespace velmora
