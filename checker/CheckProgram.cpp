/*
 * Runs velmora-check from start to end. It parses the arguments, answers --help, prints a heading
 * unless quiet, runs a DeploymentCheck, warns about plain http addresses among the steps, and
 * writes the report table. The return value is one of the exit statuses from CheckProgram.h. Only
 * std::invalid_argument from parsing is caught here; it goes to err with a hint and status 2.
 */
#include "checker/CheckProgram.h"

#include "checker/CheckCommandLine.h"
#include "checker/DeploymentCheck.h"
#include "checker/PlainHttpWarning.h"
#include "checker/ReportTable.h"
#include "checker/TransferVerdict.h"

#include <stdexcept>

namespace velmora {

int RunCheckProgram(const std::vector<std::string> &args,
                    const CheckSettings &defaults,
                    std::ostream &out,
                    std::ostream &err)
{
    CheckCommandLine commandLine;
    try {
        commandLine = ParseCheckCommandLine(args, defaults);
    } catch (const std::invalid_argument &error) {
        // The message can repeat an argument as typed, so it goes through TerminalText like the
        // other user-given values printed here.
        err << "velmora-check: " << TerminalText(error.what()) << "\n"
            << "Try velmora-check --help.\n";
        return kBadCommandLine;
    }
    if (commandLine.help) {
        out << UsageText(defaults);
        return kCheckPassed;
    }
    DeploymentCheck check(commandLine.settings);
    if (!commandLine.quiet) {
        const CheckSettings &settings = commandLine.settings;
        out << "Checking " << TerminalText(check.ConfigUrl()) << " (affiliate nick "
            << TerminalText(settings.deployment.affiliateNick) << ", keyword "
            << TerminalText(settings.keyword) << ", time-out "
            << SecondsText(settings.deployment.readTimeout) << ")\n\n";
    }
    std::vector<StepReport> steps = check.Run();
    WarnOfPlainHttp(steps, check.StepAddresses());
    WriteReport(out, steps, commandLine.quiet);
    return AllPassed(steps) ? kCheckPassed : kCheckFailed;
}

} // namespace velmora
