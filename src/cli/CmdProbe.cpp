/*
 * Probes each URL given on the command line, one after another, and prints a size or "ERROR" for
 * each, either as plain lines or as JSON objects followed by a summary. RunProbe builds the probe
 * options from the parsed arguments. It then drives a single-slot Type4ProbePool from a local
 * QEventLoop: each Submit is followed by running the loop until the pool's callback stores the
 * outcome or the signal handler sets the stop flag. Both callbacks quit the same loop. The locals
 * they write (result, failed, fault, stopped) are the only channel between the probe and the
 * printing code.
 */
#include <QEventLoop>
#include <cstdio>
#include <optional>
#include <string>

#include "base/MaskedUrl.h"
#include "cli/CommandArgs.h"
#include "cli/CommandStart.h"
#include "cli/Commands.h"
#include "cli/JsonLines.h"
#include "cli/MaxTimeOption.h"
#include "cli/OptionTable.h"
#include "cli/StandardOutput.h"
#include "cli/StopOnSignal.h"
#include "cli/UserAgentOption.h"
#include "web/LinkFault.h"
#include "web/Type4Probe.h"

namespace {
// Prefix of every message this command writes to standard error.
constexpr const char* kName = "dovrex-cli probe: ";

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "usage: dovrex-cli probe [--max-time SECONDS] [--text-sizes-off] [--no-download]\n"
                 "                       [--fresh-connections] [--user-agent TEXT] [--insecure] URL...\n"
                 "\n"
                 "Probes each URL as a web scan probes the rows of a type 4 FLS file (one HEAD request,\n"
                 "redirects followed) and prints one line per URL: the result and the URL, separated by\n"
                 "a blank. The result is the size in bytes the server reports, \"0\" when the size is\n"
                 "unknown, or \"ERROR\" when no response came back, the final status was 400 or\n"
                 "above (a broken link), or the URL took longer than --max-time. A HEAD refused with\n"
                 "403, 405 or 501 is asked once more with a GET that stops after the headers.\n"
                 "A URL without \"http://\" or \"https://\" (in any letter case) is taken as http, over\n"
                 "TLS when it names the port 443 or 8443. Certificates and host names are checked\n"
                 "against the system's trust store. A \"user:password@\" in a URL (ending at the last\n"
                 "\"@\" before the first \"/\") is sent as Basic authentication and printed as\n"
                 "\"user:***@\"; a fragment (\"#...\") is never sent. For each ERROR the cause goes\n"
                 "to standard error: \"no response\", \"HTTP status N\", \"over the time cap\",\n"
                 "\"certificate not trusted\", \"too many redirects\", \"redirect to a scheme not\n"
                 "allowed\", \"body cut short or malformed\" (a text body it had to count),\n"
                 "\"conflicting Content-Length\", \"URL cannot be read\" or \"scheme is not http or\n"
                 "https\" (nothing is sent for these two).\n"
                 "\n"
                 "options:\n"
                 "%s"
                 "\n"
                 "The proxy comes from http_proxy, https_proxy and no_proxy. SIGINT, SIGTERM or SIGHUP\n"
                 "stops.\n"
                 "Exit status: 0 no URL gave \"ERROR\"; 1 some did; 2 bad arguments, stopped, or\n"
                 "standard output could not be written; 130 stopped by SIGINT.\n",
                 OptionsHelp(CliCommand::Probe).c_str());
}

// --json: one object per URL, kind "measured" or "error" with its cause.
void PrintProbeJson(const std::string& url, const std::string& result, bool failed,
                    const std::string& cause) {
    QJsonObject object;
    // Kind is "error" for a failed probe, and the "cause" field is null unless the probe failed.
    object.insert("kind", cause.empty() && !failed ? "measured" : "error");
    PutName(object, "url", MaskedUrl(url));
    object.insert("size", SizeValue(result));
    object.insert("cause", failed ? QJsonValue(TextValue(cause)) : QJsonValue(QJsonValue::Null));
    PrintJsonLine(object);
}

// Builds the JSON summary from the counts: measured is the operand count minus the errors, so 5
// URLs with 2 errors give measured 3 and error 2. The status is handed to PrintJsonSummary, whose
// return becomes the exit status.
int ProbeSummary(int urls, int errors, int status) {
    QJsonObject counts;
    counts.insert("measured", urls - errors);
    counts.insert("error", errors);
    QJsonObject summary;
    summary.insert("counts", counts);
    return PrintJsonSummary("probe", status, summary);
}
}  // namespace

int RunProbe(int argc, char** argv) {
    CommandArgs args;
    if (const std::optional<int> status = StartCommand(
            {CliCommand::Probe, kName, PrintHelp, OperandCount::AtLeast(1, "give at least one URL")}, argc,
            argv, args))
        return *status;

    Type4Options options;
    options.hideTextSizes = args.Has("--text-sizes-off");
    options.downloadText = !args.Has("--no-download");
    options.freshConnections = args.Has("--fresh-connections");
    options.acceptAnyCertificate = args.Has("--insecure");
    // Each option helper returns a problem text, empty when the option is absent or valid; a
    // problem ends the command as a usage error before any request is sent.
    if (const std::string agent = UserAgentOption(args, options.userAgent); !agent.empty())
        return UsageError(kName, agent);
    if (const std::string maxTime = MaxTimeOption(args, options.maxTime); !maxTime.empty())
        return UsageError(kName, maxTime);
    // One URL at a time, in this loop's events; a signal ends the loop as the probe's end does.
    QEventLoop loop;
    // Set only by the signal callback; the wait loop checks it so that a signal ends the wait even
    // though no result came.
    bool stopped = false;
    StopToken stop;
    StopOnSignal onSignal(stop, [&] {
        stopped = true;
        loop.quit();
    });
    // Stays empty while the current URL is still being probed, and the pool callback fills it. It
    // is reset before each Submit so the wait does not take the previous URL's value.
    std::optional<std::string> result;
    bool failed = false;
    LinkFault fault;
    // One slot, so at most one probe is in flight at a time; the callback copies the outcome out
    // of done before quitting the loop.
    Type4ProbePool pool(1, [&](Type4Outcome done) {
        fault = Type4Fault(done.state);
        failed = ProbeFailed(done.state);
        result = std::move(done.state.ProbeResult);
        loop.quit();
    });
    const bool json = args.Has("--json");
    int errors = 0;
    for (const auto& url : args.operands) {
        result.reset();
        pool.Submit(0, url, options);
        // The loop is run again if it returned with neither a result nor a stop, because only
        // those two conditions settle the current URL.
        while (!result && !stopped)
            loop.exec();
        // A stop abandons the remaining URLs; with --json the summary still follows, carrying
        // status 2.
        if (stopped) {
            std::fprintf(stderr, "%sstopped\n", kName);
            return json ? ProbeSummary(static_cast<int>(args.operands.size()), errors, 2) : 2;
        }
        const std::string shown = MaskedUrl(url);
        // A failed URL is counted and printed even with --quiet, which suppresses only successful
        // lines. Its cause goes to standard error only in plain mode and only when the fault has a
        // code.
        if (failed) {
            ++errors;
            if (!json && fault.code != LinkFaultCode::None)
                std::fprintf(stderr, "%s%s: %s\n", kName, shown.c_str(), LinkFaultText(fault).c_str());
        } else if (args.Has("--quiet")) {
            continue;
        }
        if (json) {
            // In JSON mode the cause travels inside the object instead of going to standard error.
            PrintProbeJson(url, *result, failed, LinkFaultText(fault));
            continue;
        }
        std::printf("%s %s\n", result->c_str(), shown.c_str());
        // Flushed after each line so a reader sees every URL's result as soon as it is known.
        FlushStandardOutput();
    }
    // 1 as soon as any URL failed, 0 otherwise; with --json the same status goes through the
    // summary.
    const int status = errors > 0 ? 1 : 0;
    return json ? ProbeSummary(static_cast<int>(args.operands.size()), errors, status) : status;
}
