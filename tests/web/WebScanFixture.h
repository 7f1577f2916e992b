#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/AppState.h"
#include "support/FlsText.h"
#include "support/ScriptedHost.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "support/TestRun.h"
#include "web/WebScan.h"

// Web scan tests: what the engine reports, kept with hooks to act at one moment, and the texts
// of web FLS files and logs.

struct WebScanRecorder : WebScanObserver {
    std::vector<std::string> messages;
    std::vector<std::string> statuses;
    std::vector<WebRowProgress> progress;  // every finished row
    // The panel's labels: idle at every reset, then made from each row's progress.
    std::vector<WebScanLabels> labels;
    std::vector<bool> running;
    std::vector<std::pair<std::string, LinkFault>> linkErrors;  // item and cause
    int resets = 0;
    std::function<void(const WebScanLabels&)> onLabels;

    void OnReset() override {
        ++resets;
        labels.push_back(IdleWebLabels());
    }
    void OnRowFinished(const WebRowProgress& p) override {
        progress.push_back(p);
        labels.push_back(FinishedRowLabels(p));
        if (onLabels)
            onLabels(labels.back());
    }
    void OnMessage(const std::string& text) override { messages.push_back(text); }
    void OnStatus(const std::string& status) override { statuses.push_back(status); }
    void OnRunning(bool on) override { running.push_back(on); }
    // Only the errors whose cause the probe can tell.
    void OnLinkError(int, const std::string& item, const LinkFault& fault) override {
        if (fault.code != LinkFaultCode::None)
            linkErrors.emplace_back(item, fault);
    }

    // The " n/m" counters of the rows as they finished.
    std::vector<std::string> Scanned() const {
        std::vector<std::string> texts;
        for (const WebScanLabels& l : labels)
            texts.push_back(l.scanned);
        return texts;
    }
};

// A web scan engine run in-process, with the scripted server on 127.0.0.1.
struct WebScanEngineTest : ::testing::Test {
    TempDir dir;
    AppState state;
    ScriptedHost host;
    WebScanRecorder observer;
    ScriptedHttpServer server;
    WebScan scan{state, host, observer};

    void SetUp() override {
        ClearProxyEnvironment();
        state.WorkFolder = dir.File("work/");
    }
    void TearDown() override {
        EXPECT_TRUE(host.Drained());
        EXPECT_EQ(state.running, RunningOperation::None);
    }
};

// A web FLS row: item, new value, old value.
inline std::string WebRow(const std::string& item, const std::string& newSize, const std::string& oldSize) {
    return Q({item, newSize, oldSize});
}

// The head of a web log: "Type",4 and the six count records.
inline std::string WebLogHead(int errors, int diffs, int unknown, int rows, int retries = 0, int apps = 0,
                              int forced = 0) {
    const std::string n = " from " + std::to_string(rows);
    auto record = [](const std::string& text) { return Q({text, "#", "#"}); };
    return Header(4) + record("#Link errors:" + std::to_string(errors) + n) +
           record("#Different filesizes:" + std::to_string(diffs) + n) +
           record("#Unknown filesizes:" + std::to_string(unknown) + n) +
           record("#Applications:" + std::to_string(apps) + n) +
           record("#Forced errors:" + std::to_string(forced) + n) +
           record("#Repeated tries:" + std::to_string(retries));
}

// A port of 127.0.0.1 on which nothing listens: connections are refused at once ("ERROR").
inline int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0) << "no free port";
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}
