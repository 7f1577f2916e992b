// Serves the web scan benchmark's fixture until standard input closes: nginx on 127.0.0.1 with
// 1,000 small files, and a scripted server that answers every request after 50 ms. Writes, into
// the folder given: nginx.fls and slow.fls (type 4, sizes as served, so a scan rewrites nothing),
// nginx-urls.txt (one URL a line, for curl), then "ready".
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"

namespace {
constexpr int kFiles = 1000;

std::string Row(const std::string& url, std::size_t size) {
    const std::string s = std::to_string(size);
    return "\"" + url + "\",\"" + s + "\",\"" + s + "\"\r\n";
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: web_bench_fixture FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    ClearProxyEnvironment();
    NginxServer nginx;
    if (!nginx.Start()) {
        std::fprintf(stderr, "nginx: %s\n", nginx.Error().c_str());
        return 1;
    }
    ScriptedHttpServer slow;

    std::string nginxFls = "\"Type\",4\r\n";
    std::string slowFls = "\"Type\",4\r\n";
    std::ofstream urls(folder + "nginx-urls.txt", std::ios::binary);
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "/files/d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".bin";
        const std::size_t size = 100 + static_cast<std::size_t>(i % 900);
        nginx.WriteFile(name.substr(1), std::string(size, 'x'));
        nginxFls += Row(nginx.Url(name), size);
        urls << nginx.Url(name) << "\n";

        HttpReply reply = HttpReply::Ok("application/octet-stream", std::string(size, 'y'));
        reply.delay = std::chrono::milliseconds(50);
        slow.Script(name, reply);
        slowFls += Row(slow.Url(name), size);
    }
    urls.close();
    std::ofstream(folder + "nginx.fls", std::ios::binary) << nginxFls;
    std::ofstream(folder + "slow.fls", std::ios::binary) << slowFls;
    std::ofstream(folder + "ready") << "ready\n";

    // Until the script closes our standard input.
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
