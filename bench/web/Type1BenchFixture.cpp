// Serves the type 1 benchmark's fixture until standard input closes: nginx on 127.0.0.1 with
// 1,000 small files, and a scripted server with a path that never answers and ten ".htm" pages
// of BODY_MB megabytes each without a Content-Length. Writes, into the folder given:
//   t1-nginx.fls     the 1,000 files as a type 1 FLS, sizes as served (a scan rewrites nothing)
//   t1-urls.txt      the same as URLs, one a line, for curl
//   t1-dead.fls      one row whose server never answers
//   t1-dead-live.fls that row first, then 100 of the nginx rows
//   t1-big.fls       the ten large pages; t1-big-urls.txt the same as URLs
// then "ready".
//
//   type1_bench_fixture FOLDER [BODY_MB]
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"

namespace {
constexpr int kFiles = 1000;
constexpr int kLiveBesideDead = 100;
constexpr int kBigPages = 10;

std::string Row(const std::string& item, const std::string& size) {
    return "\"" + item + "\",\"" + size + "\",\"" + size + "\"\r\n";
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: type1_bench_fixture FOLDER [BODY_MB]\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const long bodyMb = argc == 3 ? std::atol(argv[2]) : 1024;
    ClearProxyEnvironment();
    NginxServer nginx;
    if (!nginx.Start()) {
        std::fprintf(stderr, "nginx: %s\n", nginx.Error().c_str());
        return 1;
    }
    ScriptedHttpServer scripted;

    std::string all, urls, live;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "/files/d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".bin";
        const std::size_t size = 100 + static_cast<std::size_t>(i % 900);
        nginx.WriteFile(name.substr(1), std::string(size, 'x'));
        const std::string row = Row(nginx.HostPath(name), std::to_string(size));
        all += row;
        if (i < kLiveBesideDead)
            live += row;
        urls += nginx.Url(name) + "\n";
    }
    HttpReply silent;
    silent.mode = HttpReply::Mode::NeverAnswer;
    scripted.Script("/dead.zip", silent);
    const std::string dead = Row(scripted.HostPath("/dead.zip"), "1");

    std::string big, bigUrls;
    for (int i = 0; i < kBigPages; ++i) {
        HttpReply page = HttpReply::Make(200, {"Content-Type: text/html"});
        page.generatedBodyBytes = static_cast<std::int64_t>(bodyMb) * 1024 * 1024;
        const std::string name = "/big" + std::to_string(i) + ".htm";
        scripted.Script(name, page);
        big += Row(scripted.HostPath(name), "0");
        bigUrls += scripted.Url(name) + "\n";
    }
    Write(folder + "t1-nginx.fls", all);
    Write(folder + "t1-urls.txt", urls);
    Write(folder + "t1-dead.fls", dead);
    Write(folder + "t1-dead-live.fls", dead + live);
    Write(folder + "t1-big.fls", big);
    Write(folder + "t1-big-urls.txt", bigUrls);
    Write(folder + "ready", "ready\n");

    // Until the script closes our standard input.
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
