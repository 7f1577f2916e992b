// Memory and time of the type 4 probe's body download: a 1 GB text body without Content-Length
// from a local server, counted by the probe, beside `curl -s -o /dev/null` on the same URL.
//
//   bench_download_body [MEGABYTES]    measure (default 1024); exit 1 when memory grew > 16 MB
//   bench_download_body --serve SECS   only serve the body (for timing whole programs)

#include <sys/wait.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "support/ScriptedHttpServer.h"
#include "support/Type4ProbeRun.h"
#include "web/Type4Probe.h"

namespace {

using Clock = std::chrono::steady_clock;

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length + 1);
    }
    return -1;
}

// Lets VmHWM start again from the current resident size.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ClearProxyEnvironment();
    ScriptedHttpServer server;
    const bool serveOnly = argc > 2 && std::strcmp(argv[1], "--serve") == 0;
    const long megabytes = !serveOnly && argc > 1 ? std::atol(argv[1]) : 1024;
    HttpReply body = HttpReply::Make(200, {"Content-Type: text/plain"});
    body.generatedBodyBytes = static_cast<std::int64_t>(megabytes) * 1024 * 1024;
    server.Script("/big.txt", body);
    const std::string url = server.Url("/big.txt");

    if (serveOnly) {
        std::printf("%s\n", url.c_str());
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(std::atol(argv[2])));
        return 0;
    }

    const long rssBefore = StatusKb("VmRSS:");
    ResetPeak();
    const auto start = Clock::now();
    ProbeState state;
    ResetProbe(state);
    const std::string result = RunType4Probe(state, url, Type4Options{});
    const double probeSeconds = Seconds(Clock::now() - start);
    const long peak = StatusKb("VmHWM:");

    const std::string curl = "curl -s -o /dev/null '" + url + "'";
    const auto curlStart = Clock::now();
    const int curlStatus = std::system(curl.c_str());
    const double curlSeconds = Seconds(Clock::now() - curlStart);

    const long growthKb = peak - rssBefore;
    const std::string expected = std::to_string(body.generatedBodyBytes);
    std::printf("body                  %ld MB of text, no Content-Length\n", megabytes);
    std::printf("probe result          %s (expected %s)\n", result.c_str(), expected.c_str());
    std::printf("resident before       %ld kB\n", rssBefore);
    std::printf("resident peak during  %ld kB (growth %ld kB, limit 16384 kB)\n", peak, growthKb);
    std::printf("probe (HEAD + GET)    %.3f s\n", probeSeconds);
    std::printf("curl -s -o /dev/null  %.3f s (exit %d)\n", curlSeconds,
                WIFEXITED(curlStatus) ? WEXITSTATUS(curlStatus) : -1);
    std::printf("time ratio probe/curl %.2f\n", probeSeconds / curlSeconds);
    return result == expected && growthKb <= 16 * 1024 ? 0 : 1;
}
