#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WebScanFixture.h"
#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/WebScanRun.h"
#include "web/Type1Classification.h"
#include "web/Type1Probe.h"
#include "web/Type1Request.h"
#include "web/Type1Response.h"

namespace {

const std::string kAgentLine =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; .NET CLR 1.1.4322)\r\n";

// The log of a type 1 scan: the six count records, no type record.
std::string Type1LogHead(int errors, int diffs, int unknown, int rows, int retries, int apps, int forced) {
    return WebLogHead(errors, diffs, unknown, rows, retries, apps, forced).substr(Header(4).size());
}

TEST(Type1RequestTest, ItemSplitAndExactRequestBytes) {
    struct Case {
        std::string item;
        bool get;
        std::string host;
        std::int64_t port;
        std::string request;
    };
    const std::string tail = "Connection: close\r\n\r\n\r\n";
    const Case cases[] = {
        // Host only: nothing between "/" and the version; the Host line names port 80.
        {"www.example.org", false, "www.example.org", 80,
         "HEAD / HTTP/1.0\r\n" + kAgentLine + "Host: www.example.org:80\r\n" + tail},
        // Port and path: a blank is escaped, the query is kept.
        {"h.example:8080/dir/a b.ZIP?x=1", false, "h.example", 8080,
         "HEAD /dir/a%20b.ZIP?x=1 HTTP/1.0\r\n" + kAgentLine + "Host: h.example:8080\r\n" + tail},
        // Escapes already there stay; a "%" without two hex digits, controls and non-ASCII are
        // escaped; a backslash in a query is the user's and goes out as typed.
        {"h.example/a%41%2f%zz%4%\t\x7f\xc3\xbc?q=%20\\x%", false, "h.example", 80,
         "HEAD /a%41%2f%25zz%254%25%09%7F%C3%BC?q=%20\\x%25 HTTP/1.0\r\n" + kAgentLine +
             "Host: h.example:80\r\n" + tail},
        // The fragment is never sent.
        {"h.example/a.zip?v=1#top?x", false, "h.example", 80,
         "HEAD /a.zip?v=1 HTTP/1.0\r\n" + kAgentLine + "Host: h.example:80\r\n" + tail},
        {"h.example:8080/page.htm", true, "h.example", 8080,
         "GET /page.htm HTTP/1.0\r\n" + kAgentLine + "Host: h.example:8080\r\n" + tail},
        // The authority is a URL's: an empty port is the default one, an IPv6 literal is connected
        // to without its brackets and named with them, a user goes out as Basic credentials only.
        {"h.example:/a", false, "h.example", 80,
         "HEAD /a HTTP/1.0\r\n" + kAgentLine + "Host: h.example:80\r\n" + tail},
        {"[::1]:8080/x", false, "::1", 8080,
         "HEAD /x HTTP/1.0\r\n" + kAgentLine + "Host: [::1]:8080\r\n" + tail},
        {"user:pa%3Ass@h.example/a", false, "h.example", 80,
         "HEAD /a HTTP/1.0\r\n" + kAgentLine +
             "Host: h.example:80\r\nAuthorization: Basic dXNlcjpwYTpzcw==\r\n" + tail},
        // The user part ends at the last "@" before the path: "@", "#" and "?" in a password are
        // the password's ("alice:p@s#s?" in the credentials).
        {"alice:p@s#s?@h.example/a#b", false, "h.example", 80,
         "HEAD /a HTTP/1.0\r\n" + kAgentLine +
             "Host: h.example:80\r\nAuthorization: Basic YWxpY2U6cEBzI3M/\r\n" + tail},
        // "http://" in any letter case is the scheme type 1 speaks.
        {"HTTP://h.example:81/a", false, "h.example", 81,
         "HEAD /a HTTP/1.0\r\n" + kAgentLine + "Host: h.example:81\r\n" + tail},
        {"h.example/", false, "h.example", 80,
         "HEAD / HTTP/1.0\r\n" + kAgentLine + "Host: h.example:80\r\n" + tail},
    };
    for (const Case& c : cases) {
        const Type1Target target = SplitType1Item(c.item);
        EXPECT_FALSE(target.fault.has_value()) << c.item;
        EXPECT_EQ(target.host, c.host) << c.item;
        EXPECT_EQ(target.port, c.port) << c.item;
        EXPECT_EQ(Type1Request(c.get, target), c.request) << c.item;
    }
}

TEST(Type1RequestTest, ItemsTheParserCannotReadAreNeverAsked) {
    // Nothing is split by hand any more: a request without its credentials, or to a host read
    // out of a password, never goes out.
    const std::pair<std::string, LinkReadError> cases[] = {
        {"h.example:81x:9/a:7", LinkReadError::Unreadable},
        {"u:p@ss@h.example:81x/a", LinkReadError::Unreadable},
        {"h.example:99999/a", LinkReadError::Unreadable},
        {"https://h.example/a", LinkReadError::Unreadable},  // type 1 speaks no TLS
        {"ftp://h.example/a", LinkReadError::NotWebScheme},
    };
    for (const auto& [item, error] : cases) {
        const Type1Target target = SplitType1Item(item);
        ASSERT_TRUE(target.fault.has_value()) << item;
        EXPECT_EQ(*target.fault, error) << item;
    }
}

TEST(Type1RequestTest, GetOnlyForAnHtmPathOnReprobeWithDownloadsOn) {
    EXPECT_TRUE(Type1UsesGet("dir/Page.HTML", true, true));
    EXPECT_FALSE(Type1UsesGet("dir/Page.HTML", false, true));  // the first try is a HEAD
    EXPECT_FALSE(Type1UsesGet("dir/Page.HTML", true, false));  // downloads off
    EXPECT_FALSE(Type1UsesGet("a.zip", true, true));
    EXPECT_FALSE(Type1UsesGet("", true, true));  // ".htm" in the host part does not count
}

TEST(Type1ClassificationTest, ReadingAndTheClassificationTable) {
    struct Case {
        std::string response;
        bool forced;
        Type1Verdict verdict;
        std::string length;  // "" for none
        bool application;
    };
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    const Case cases[] = {
        {ok + "Content-Length: 1234\r\n\r\n", false, Type1Verdict::Length, "1234", false},
        {ok + "Content-Type: application/zip\r\nContent-Length: 1234\r\n\r\n", true, Type1Verdict::Length,
         "1234", true},
        {ok + "Content-Type: text/html\r\nContent-Length: 1234\r\n\r\n", true, Type1Verdict::Forced, "1234",
         false},
        {ok + "Content-Type: application/zip\r\n\r\n", true, Type1Verdict::Zero, "", true},
        {ok + "Content-Type: text/plain\r\n\r\n", false, Type1Verdict::Zero, "", false},
        {ok + "\r\n", true, Type1Verdict::Forced, "", false},
        // A script is no application, whatever its type says.
        {ok + "Content-Type: application/javascript\r\nContent-Length: 5\r\n\r\n", true, Type1Verdict::Forced,
         "5", false},
        // The content type line ends at its LF: "application" further on does not count.
        {ok + "Content-Type: text/html\r\nX-Kind: application\r\nContent-Length: 5\r\n\r\n", false,
         Type1Verdict::Length, "5", false},
        // "200 OK" anywhere and in any case counts as success; without it every status fails.
        {"HTTP/1.1 302 Found\r\nLocation: /200 ok\r\nContent-Length: 0\r\n\r\n", false, Type1Verdict::Length,
         "0", false},
        {"HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", false, Type1Verdict::Retry, "0", false},
        {"HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\n\r\n", true, Type1Verdict::Retry, "",
         true},
        {"", false, Type1Verdict::Retry, "", false},
        // The size: leading zeros dropped, sizes above 32 and 64 bits kept exactly.
        {ok + "content-length:   007\r\n\r\n", false, Type1Verdict::Length, "7", false},
        {ok + "CONTENT-LENGTH: 123456789012345678901234\r\n\r\n", false, Type1Verdict::Length,
         "123456789012345678901234", false},
        {ok + "Content-Length: x\r\n\r\n", false, Type1Verdict::Length, "0", false},
    };
    for (const Case& c : cases) {
        const Type1Reading reading = ReadType1Response(c.response);
        EXPECT_EQ(ClassifyType1Response(reading, c.forced), c.verdict) << c.response;
        EXPECT_EQ(reading.length.value_or(""), c.length) << c.response;
        EXPECT_EQ(reading.application, c.application) << c.response;
    }
}

TEST(Type1ResponseTest, KeepsTheFirstMebibyteAndCountsEveryByte) {
    Type1Response response;
    const std::string request = Type1Request(false, SplitType1Item("h/a"));
    response.Reset(request);
    EXPECT_EQ(response.Kept(), request);  // evaluated as it stands when nothing arrives

    // The header end split over two arrivals, then 3 MiB of body in pieces of odd sizes.
    response.Append("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r");
    EXPECT_EQ(response.Kept().rfind("HTTP/1.0", 0), 0u);  // the request is gone at the first byte
    EXPECT_FALSE(response.BodyLength());
    response.Append("\nab");
    const std::size_t head = std::string("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n").size();
    EXPECT_EQ(response.BodyLength(), 2u);
    const std::string piece(65521, 'x');
    std::uint64_t body = 2;
    while (body < 3u * 1024 * 1024) {
        response.Append(piece);
        body += piece.size();
    }
    EXPECT_EQ(response.Kept().size(), Type1Response::kKeptBytes);
    EXPECT_EQ(response.Total(), head + body);
    EXPECT_EQ(response.BodyLength(), body);
    // A CR LF CR LF inside the body is no header end.
    response.Append("\r\n\r\n");
    EXPECT_EQ(response.BodyLength(), body + 4);
}

// Type 1 scans through the web scan engine against the scripted server on 127.0.0.1.
struct Type1ScanTest : WebScanEngineTest {
    // Timings long enough that no request on 127.0.0.1 is ever tried again by the timer, unless
    // a test gives short ones for a server that never answers.
    // maxTime: the cap on a row's whole exchange (0: none); bound: the most the scan may take.
    WebScanResult Run(const std::string& fls, int timerMs = 3000, int abandonMs = 2500,
                      std::chrono::milliseconds maxTime = kLinkMaxTimeDefault,
                      std::chrono::milliseconds bound = std::chrono::seconds(60)) {
        state.FlsPath = fls;
        state.CheckedFlsPath = fls;
        WebProbeSettings settings;
        settings.type1TimerMs = timerMs;
        settings.type1AbandonMs = abandonMs;
        settings.maxTime = maxTime;
        scan.SetProbeSettings(settings);
        return RunWebScan(scan, {fls, clipboard, !clipboard}, bound);
    }
    bool clipboard = false;  // the scan of pasted links
    std::string Log() const { return TempDir::Read(state.LastScanLogPath()); }
    std::string Item(const std::string& path) const { return server.HostPath(path); }
    std::string Script(const std::string& path, HttpReply reply) {
        server.Script(path, std::move(reply));
        return Item(path);
    }
    int RequestsFor(const std::string& requestLine) const {
        const auto lines = server.RequestLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), requestLine));
    }
};

TEST_F(Type1ScanTest, SizesErrorsAndRetriesOfAMixedList) {
    const std::string zip = Script("/a.zip", HttpReply::Ok("application/zip", std::string(1234, 'z')));
    const std::string page = Script("/b.txt", HttpReply::Ok("text/plain", "hello"));
    const std::string moved = Script("/moved", HttpReply::Redirect(302, "/a.zip"));
    const std::string missing = Item("/missing");  // a 404
    const std::string empty = Script("/empty", HttpReply::Make(200, {"Content-Type: application/zip"}));
    HttpReply pieces = HttpReply::Ok("application/octet-stream", std::string(77, 'p'));
    pieces.pieceGap = std::chrono::milliseconds(0);  // "200 OK" comes one byte at a time
    const std::string trickle = Script("/trickle", pieces);
    const std::string fls = dir.Write("list.fls", WebRow("#links", "c1", "c2") + WebRow(zip, "1000", "1000") +
                                                      WebRow(page, "5", "4") + WebRow(moved, "0", "0") +
                                                      WebRow(missing, "7", "7") + WebRow(empty, "3", "3") +
                                                      WebRow(trickle, "77", "77"));

    const WebScanResult result = Run(fls);

    ASSERT_EQ(result.outcome, ScanOutcome::Done);
    EXPECT_EQ(TempDir::Read(fls), WebRow("#links", "c1", "c2") + WebRow(zip, "1234", "1000") +
                                      WebRow(page, "5", "5") + WebRow(moved, "ERROR", "0") +
                                      WebRow(missing, "ERROR", "7") + WebRow(empty, "0", "3") +
                                      WebRow(trickle, "77", "77"));
    // Ten tries for each failing row: the first and nine more.
    EXPECT_EQ(RequestsFor("HEAD /moved HTTP/1.0"), 10);
    EXPECT_EQ(RequestsFor("HEAD /missing HTTP/1.0"), 10);
    EXPECT_EQ(RequestsFor("HEAD /a.zip HTTP/1.0"), 1);
    const WebScanCounters& n = result.counters;
    EXPECT_EQ(n.RetryCount, 18);
    EXPECT_EQ(n.ErrorCount, 2);
    EXPECT_EQ(n.AppCount, 3);  // zip, empty, trickle
    EXPECT_EQ(n.ForcedCount, 0);
    const std::string log = Log();
    ASSERT_EQ(log.substr(0, Type1LogHead(2, 4, 1, 7, 18, 3, 0).size()), Type1LogHead(2, 4, 1, 7, 18, 3, 0));
    // One log row per row that differs or failed, whatever order they finished in.
    const std::string rows = log.substr(Type1LogHead(2, 4, 1, 7, 18, 3, 0).size());
    for (const std::string& row : {WebRow(zip, "1234", "1000"), WebRow(moved, "ERROR", "0"),
                                   WebRow(missing, "ERROR", "7"), WebRow(empty, "0", "3")})
        EXPECT_NE(rows.find(row), std::string::npos) << row;
    EXPECT_EQ(rows.size(), (WebRow(zip, "1234", "1000") + WebRow(moved, "ERROR", "0") +
                            WebRow(missing, "ERROR", "7") + WebRow(empty, "0", "3"))
                               .size());

    const WebScanLabels& last = observer.labels.back();
    EXPECT_EQ(last.scanned, " 7/7");
    EXPECT_EQ(last.apps, " 3/7");
    EXPECT_EQ(last.forced, " n/a");  // force-error mode is off
    EXPECT_EQ(last.repeated, " 18");
}

TEST_F(Type1ScanTest, RequestsGoOutAsTheWireFormatSays) {
    const std::string item = Script("/dir/a%20b.zip", HttpReply::Ok("application/zip", "12"));
    const std::string fls = dir.Write("list.fls", WebRow(item, "2", "2"));
    ASSERT_EQ(Run(fls).outcome, ScanOutcome::Done);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The server keeps a request up to its empty line; the third line end follows it.
    const std::string sent = Type1Request(false, SplitType1Item(item));
    EXPECT_EQ(requests[0], sent.substr(0, sent.size() - 2));
    EXPECT_EQ(requests[0].rfind("HEAD /dir/a%20b.zip HTTP/1.0\r\n", 0), 0u);
    EXPECT_NE(requests[0].find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"),
              std::string::npos);
}

TEST_F(Type1ScanTest, UserAndIpv6LiteralAreReadAsAUrlSaysThem) {
    ScriptedHttpServer six(ScriptedHttpServer::Loopback::IPv6);
    six.Script("/b.zip", HttpReply::Ok("application/zip", "abc"));
    const std::string withUser =
        "us%40er:p%3Ass@" + Script("/a.zip", HttpReply::Ok("application/zip", "12345"));
    const std::string literal = six.HostPath("/b.zip");
    const std::string fls = dir.Write("list.fls", WebRow(withUser, "5", "5") + WebRow(literal, "1", "1"));
    ASSERT_EQ(Run(fls).outcome, ScanOutcome::Done);
    // The FLS keeps the row as written.
    EXPECT_EQ(TempDir::Read(fls), WebRow(withUser, "5", "5") + WebRow(literal, "3", "1"));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("HEAD /a.zip HTTP/1.0\r\n", 0), 0u);
    EXPECT_NE(requests[0].find("\r\nHost: " + server.HostPath("") + "\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\nAuthorization: Basic dXNAZXI6cDpzcw==\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].find("p%3Ass"), std::string::npos);
    const auto sixRequests = six.Requests();
    ASSERT_EQ(sixRequests.size(), 1u);
    EXPECT_NE(sixRequests[0].find("\r\nHost: [::1]:" + std::to_string(six.Port()) + "\r\n"),
              std::string::npos);

    // The labels show the user with the password masked.
    std::vector<std::string> shown;
    for (const WebScanLabels& labels : observer.labels)
        shown.push_back(labels.url.folder + labels.url.file);
    EXPECT_NE(std::find(shown.begin(), shown.end(), " us%40er:***@" + server.HostPath("/") + " a.zip"),
              shown.end());
    for (const std::string& text : shown)
        EXPECT_EQ(text.find("p%3Ass"), std::string::npos) << text;
}

TEST_F(Type1ScanTest, PasswordsWithRawSignsAndFragmentsReachTheServerAsMeant) {
    struct Case {
        std::string item;
        std::string requestLine;
        std::string credentials;
    };
    const Case cases[] = {
        {"alice:p@ss@" + Script("/a1.zip", HttpReply::Ok("application/zip", "1")), "HEAD /a1.zip HTTP/1.0",
         "alice:p@ss"},
        {"alice:p#ss@" + Script("/a2.zip", HttpReply::Ok("application/zip", "1")) + "#frag",
         "HEAD /a2.zip HTTP/1.0", "alice:p#ss"},
        {"Http://alice:p?ss@" + Script("/a3.zip", HttpReply::Ok("application/zip", "1")),
         "HEAD /a3.zip HTTP/1.0", "alice:p?ss"},
        {Script("/a4.zip?v=1", HttpReply::Ok("application/zip", "1")) + "#top", "HEAD /a4.zip?v=1 HTTP/1.0",
         ""},
    };
    std::string rows;
    for (const Case& c : cases)
        rows += WebRow(c.item, "1", "1");
    // A row that cannot be read ends as ERROR at once, without a request or a try again.
    const std::string unreadable = "https://carol:TopSecret@" + Item("/a5.zip");
    const std::string fls = dir.Write("list.fls", rows + WebRow(unreadable, "1", "1"));
    const WebScanResult result = Run(fls);
    ASSERT_EQ(result.outcome, ScanOutcome::Done);
    // The FLS keeps every row as written.
    EXPECT_EQ(TempDir::Read(fls), rows + WebRow(unreadable, "ERROR", "1"));
    EXPECT_EQ(result.counters.ErrorCount, 1);
    EXPECT_EQ(result.counters.RetryCount, 0);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const auto it = std::find_if(requests.begin(), requests.end(), [&](const std::string& r) {
            return r.rfind(c.requestLine + "\r\n", 0) == 0;
        });
        ASSERT_NE(it, requests.end());
        const std::string basic = QByteArray::fromStdString(c.credentials).toBase64().toStdString();
        EXPECT_EQ(it->find("\r\nAuthorization: Basic " + basic + "\r\n") != std::string::npos,
                  !c.credentials.empty());
        EXPECT_EQ(it->find('#'), std::string::npos);
    }
    // The labels mask every password.
    for (const WebScanLabels& labels : observer.labels) {
        const std::string shown = labels.url.folder + labels.url.file;
        for (const char* secret : {"p@ss", "p#ss", "p?ss", "TopSecret"})
            EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
    }
}

TEST_F(Type1ScanTest, ForceErrorModeKeepsOnlyApplications) {
    state.WebOptions.ForcedErrors = true;
    const std::string html = Script("/p.html", HttpReply::Ok("text/html", "<p>x</p>"));
    const std::string zip = Script("/a.zip", HttpReply::Ok("application/zip", "zipzip"));
    const std::string script = Script("/s.js", HttpReply::Ok("application/javascript", "f()"));
    const std::string fls =
        dir.Write("list.fls", WebRow(html, "8", "8") + WebRow(zip, "6", "6") + WebRow(script, "3", "3"));

    const WebScanResult result = Run(fls);

    ASSERT_EQ(result.outcome, ScanOutcome::Done);
    EXPECT_EQ(TempDir::Read(fls), WebRow(html, "FORCED-ERROR", "8") + WebRow(zip, "6", "6") +
                                      WebRow(script, "FORCED-ERROR", "3"));
    EXPECT_EQ(result.counters.ForcedCount, 2);
    EXPECT_EQ(result.counters.AppCount, 1);
    EXPECT_EQ(result.counters.ErrorCount, 0);
    EXPECT_EQ(observer.labels.back().forced, " 2/3");
    EXPECT_EQ(observer.labels.back().apps, " 1/3");
    EXPECT_EQ(Log().substr(0, Type1LogHead(0, 2, 0, 3, 0, 1, 2).size()), Type1LogHead(0, 2, 0, 3, 0, 1, 2));
}

TEST_F(Type1ScanTest, HtmPagesWithoutASizeAreFetchedWithGet) {
    // No Content-Length: the HEAD gives 0, then the GET's body is the size.
    const std::string body = "<html>" + std::string(500, 'b') + "</html>";
    const std::string page = Script("/p.htm", HttpReply::Make(200, {"Content-Type: text/html"}, body));
    // A Content-Length of 0 stays 0 after the GET.
    const std::string zero =
        Script("/z.HTM", HttpReply::Make(200, {"Content-Type: text/html", "Content-Length: 0"}));
    // More than the mebibyte kept for the searches: the size still counts every byte.
    HttpReply big = HttpReply::Make(200, {"Content-Type: text/html"});
    big.generatedBodyBytes = 3 * 1024 * 1024 + 7;
    const std::string large = Script("/big.html", big);
    // ".htm" only before the path (in the user part): asked again, with HEAD both times.
    const std::string hostOnly = "a.htm@127.0.0.1:" + std::to_string(server.Port()) + "/plain";
    server.Script("/plain", HttpReply::Make(200, {"Content-Type: text/plain"}, "abc"));
    const std::string fls = dir.Write("list.fls", WebRow(page, "0", "0") + WebRow(zero, "0", "0") +
                                                      WebRow(large, "0", "0") + WebRow(hostOnly, "0", "0"));

    ASSERT_EQ(Run(fls).outcome, ScanOutcome::Done);

    EXPECT_EQ(state.table.OldSize[0], std::to_string(body.size()));
    EXPECT_EQ(state.table.OldSize[1], "0");
    EXPECT_EQ(state.table.OldSize[2], std::to_string(3 * 1024 * 1024 + 7));
    EXPECT_EQ(state.table.OldSize[3], "0");
    for (const char* line : {"HEAD /p.htm HTTP/1.0", "GET /p.htm HTTP/1.0", "HEAD /z.HTM HTTP/1.0",
                             "GET /z.HTM HTTP/1.0", "GET /big.html HTTP/1.0"})
        EXPECT_EQ(RequestsFor(line), 1) << line;
    EXPECT_EQ(RequestsFor("HEAD /plain HTTP/1.0"), 2);
    EXPECT_EQ(RequestsFor("GET /plain HTTP/1.0"), 0);
    EXPECT_EQ(observer.labels.back().repeated, " 0");  // a re-probe is no retry

    // With downloads off an ".htm" page is asked once and its size stays 0.
    state.WebOptions.DownloadText = false;
    const int gets = RequestsFor("GET /p.htm HTTP/1.0");
    const std::string again = dir.Write("again.fls", WebRow(page, "0", "0"));
    ASSERT_EQ(Run(again).outcome, ScanOutcome::Done);
    EXPECT_EQ(state.table.OldSize[0], "0");
    EXPECT_EQ(RequestsFor("GET /p.htm HTTP/1.0"), gets);
}

TEST_F(Type1ScanTest, ServersThatNeverAnswerAreTriedTenTimesByTheTimer) {
    HttpReply silent;
    silent.mode = HttpReply::Mode::NeverAnswer;
    const std::string never = Script("/never", silent);
    HttpReply gone;
    gone.mode = HttpReply::Mode::CloseAtOnce;
    const std::string closes = Script("/closes", gone);
    // A port above 65535 cannot be read: an error at once, never asked and never tried again.
    const std::string badPort = "127.0.0.1:70000/x";
    const std::string fls =
        dir.Write("list.fls", WebRow(never, "1", "1") + WebRow(closes, "2", "2") + WebRow(badPort, "3", "3"));

    host.QueueAnswer(true);  // every link failed: save anyway
    QElapsedTimer clock;
    clock.start();
    const WebScanResult result = Run(fls, 40, 25);

    // Ten ticks of 40 ms: the scan ends before a single tick of the window's 7 s would have come,
    // however loaded the machine.
    EXPECT_LT(clock.elapsed(), 7000);
    ASSERT_EQ(result.outcome, ScanOutcome::Done);
    EXPECT_EQ(TempDir::Read(fls),
              WebRow(never, "ERROR", "1") + WebRow(closes, "ERROR", "2") + WebRow(badPort, "ERROR", "3"));
    EXPECT_EQ(RequestsFor("HEAD /never HTTP/1.0"), 10);
    EXPECT_EQ(RequestsFor("HEAD /closes HTTP/1.0"), 10);
    EXPECT_EQ(result.counters.RetryCount, 18);
    EXPECT_EQ(result.counters.ErrorCount, 3);
}

TEST_F(Type1ScanTest, HostileAnswersEndAsErrorsWithTheirCause) {
    using namespace std::chrono_literals;
    HttpReply endlessBody = HttpReply::Make(200, {"Content-Type: text/html"});
    endlessBody.mode = HttpReply::Mode::EndlessBody;
    HttpReply endlessHeaders = HttpReply::Make(200, {"Content-Type: text/html"});
    endlessHeaders.mode = HttpReply::Mode::EndlessHeaders;
    HttpReply gigabyteOfHeaders = HttpReply::Make(200, {"Content-Type: application/zip"});
    gigabyteOfHeaders.generatedHeaderBytes = std::int64_t{1} << 30;
    HttpReply drippingHeaders = endlessHeaders;
    drippingHeaders.pieceGap = 2ms;
    // Cut inside "Content-Length: 123456", after "12".
    HttpReply resetInHeaders =
        HttpReply::Make(200, {"Content-Type: application/zip", "Content-Length: 123456"});
    resetInHeaders.resetAfter = static_cast<std::int64_t>(resetInHeaders.head.find("Content-Length: ") + 18);
    struct Case {
        std::string path;
        HttpReply reply;
        int timerMs, abandonMs;
        std::chrono::milliseconds maxTime;
        std::string cause;
    };
    const Case cases[] = {
        // The tries' own time-out cuts the last try's body: no body length.
        {"/endless.htm", endlessBody, 40, 25, 0ms, "over the time cap"},
        // The row's cap ends it while the tries' time-out is far off.
        {"/capped.htm", endlessBody, 40, 10000, 300ms, "over the time cap"},
        {"/endless-headers", endlessHeaders, 500, 5000, 0ms, "headers longer than 256 KiB"},
        {"/gigabyte-of-headers", gigabyteOfHeaders, 500, 5000, 0ms, "headers longer than 256 KiB"},
        {"/dripping-headers", drippingHeaders, 40, 25, 0ms, "over the time cap"},
        // Each of the ten tries is reset inside the headers: no size read from half a header.
        {"/reset-in-headers", resetInHeaders, 3000, 2500, 0ms, "no response"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string item = Script(c.path, c.reply);
        const std::string fls = dir.Write("list.fls", WebRow(item, "5", "5"));
        observer.linkErrors.clear();
        host.QueueAnswer(true);  // every link failed: save anyway
        const WebScanResult result = Run(fls, c.timerMs, c.abandonMs, c.maxTime, 10s);
        EXPECT_EQ(result.outcome, ScanOutcome::Done);
        EXPECT_EQ(TempDir::Read(fls), WebRow(item, "ERROR", "5"));
        EXPECT_EQ(observer.linkErrors.size(), 1u);
        for (const auto& [row, fault] : observer.linkErrors)
            EXPECT_EQ(LinkFaultText(fault), c.cause);
    }
}

TEST_F(Type1ScanTest, ThreeRowsTakeTheFirstThreeSocketsAndFinishInAnyOrder) {
    Type1Probe probe(nullptr, std::chrono::milliseconds(3000), std::chrono::milliseconds(2500));
    // Each answer waits until the row before it in this order has finished.
    const std::vector<int> answerOrder = {1, 2, 0};
    for (int row = 0; row < 3; ++row) {
        HttpReply reply =
            HttpReply::Ok("application/zip", std::string(static_cast<std::size_t>(row + 1), 'x'));
        reply.gate = std::to_string(row);
        WebRowRequest request;
        request.row = row;
        request.item = Script("/r" + std::to_string(row), reply);
        probe.Start(request);
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(probe.SocketRow(i), i < 3 ? i : -1) << i;
    EXPECT_TRUE(probe.CanStart());

    std::vector<int> order;
    std::vector<std::string> sizes(3);
    WebProbeEvents events;
    events.rowFinished = [&](WebRowOutcome outcome) {
        order.push_back(outcome.row);
        if (order.size() < 3)
            server.OpenGate(std::to_string(answerOrder[order.size()]));
        sizes[static_cast<std::size_t>(outcome.row)] = outcome.size;
        EXPECT_TRUE(outcome.copyInClipboardScan);
        EXPECT_TRUE(outcome.application);
    };
    probe.SetEvents(std::move(events));
    server.OpenGate(std::to_string(answerOrder[0]));
    RunEventsUntil([&] { return order.size() == 3; }, std::chrono::seconds(10));
    EXPECT_EQ(order, answerOrder);
    EXPECT_EQ(sizes, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(probe.InFlight(), 0);
}

TEST_F(Type1ScanTest, LogRowsFollowTheOrderRowsFinish) {
    std::string text;
    for (int row = 0; row < 3; ++row) {
        HttpReply reply = HttpReply::Ok("application/zip", std::string(10, 'x'));
        reply.gate = std::to_string(row);
        text += WebRow(Script("/r" + std::to_string(row), reply), "9", "9");
    }
    const std::string fls = dir.Write("list.fls", text);
    // Row 1 is answered first, row 2 once row 1 has finished, row 0 last.
    server.OpenGate("1");
    observer.onLabels = [&](const WebScanLabels& l) {
        if (l.scanned == " 1/3")
            server.OpenGate("2");
        else if (l.scanned == " 2/3")
            server.OpenGate("0");
    };
    ASSERT_EQ(Run(fls).outcome, ScanOutcome::Done);
    auto row = [&](int r) { return WebRow(Item("/r" + std::to_string(r)), "10", "9"); };
    EXPECT_EQ(Log(), Type1LogHead(0, 3, 0, 3, 0, 3, 0) + row(1) + row(2) + row(0));
    // The rewritten FLS keeps the row order.
    EXPECT_EQ(TempDir::Read(fls), row(0) + row(1) + row(2));
}

TEST_F(Type1ScanTest, StopClosesTheSocketsAndWritesNothing) {
    HttpReply silent;
    silent.mode = HttpReply::Mode::NeverAnswer;
    const std::string never = Script("/never", silent);
    const std::string fast = Script("/fast", HttpReply::Ok("application/zip", "12345"));
    // Every row is handed out at once, and still nothing is written: type 1 stops at once.
    const std::string text = WebRow(fast, "1", "1") + WebRow(never, "2", "2") + WebRow(never, "3", "3");
    const std::string fls = dir.Write("stop.fls", text);
    const std::string previousLog = dir.Write("work/Dovrex_lastscan.log", "previous log");
    int requestsAtStop = -1;
    observer.onLabels = [&](const WebScanLabels& l) {
        if (l.scanned == " 1/3")
            QTimer::singleShot(100, [&] {
                scan.Stop();
                requestsAtStop = static_cast<int>(server.Requests().size());
            });
    };

    // Short timings: without the stop the silent rows would be tried again within 100 ms.
    const WebScanResult result = Run(fls, 30, 20);

    EXPECT_EQ(result.outcome, ScanOutcome::Stopped);
    EXPECT_EQ(TempDir::Read(fls), text);
    EXPECT_EQ(TempDir::Read(previousLog), "previous log");
    EXPECT_EQ(observer.statuses, (std::vector<std::string>{"Scanning...", "Stopped."}));
    EXPECT_EQ(observer.messages.back(), "Stopped.");
    EXPECT_EQ(state.table.OldSize[0], "5");
    EXPECT_EQ(state.table.OldSize[1], "undefined");
    // No socket event and no timer tick after the stop: no further request reaches the server.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GT(requestsAtStop, 2);
    EXPECT_EQ(static_cast<int>(server.Requests().size()), requestsAtStop);
    EXPECT_EQ(observer.labels.back().scanned, " 1/3");
}

TEST_F(Type1ScanTest, ClipboardScanForcesErrorsAndCopiesAnnouncedSizes) {
    clipboard = true;
    const std::string zip = Script("/a.zip", HttpReply::Ok("application/zip", std::string(1234567, 'z')));
    const std::string html = Script("/p.html", HttpReply::Ok("text/html", "<p/>"));
    const std::string page =
        Script("/p.htm", HttpReply::Make(200, {"Content-Type: application/x-page"}, "12345"));
    const std::string missing = Item("/missing");
    const std::string fls =
        dir.Write("work/Dovrex_clipboard.txt", WebRow(zip, "0", "0") + WebRow(html, "0", "0") +
                                                   WebRow(page, "0", "0") + WebRow(missing, "0", "0"));

    // 25 % link errors, 1 of 4 rows; and 3 of 4 in a second scan: no question either way.
    ASSERT_EQ(Run(fls).outcome, ScanOutcome::Done);

    // Only the size a server announced goes into the "new" column as well.
    EXPECT_EQ(TempDir::Read(fls), WebRow(zip, "1234567", "1234567") + WebRow(html, "FORCED-ERROR", "0") +
                                      WebRow(page, "5", "0") + WebRow(missing, "ERROR", "0"));
    const WebScanLabels& last = observer.labels.back();
    EXPECT_EQ(last.diffs, " n/a");
    EXPECT_EQ(last.forced, " 1/4");
    EXPECT_EQ(last.errors, " 1/4");

    const std::string many =
        dir.Write("work/Dovrex_clipboard.txt",
                  WebRow(missing, "0", "0") + WebRow(missing, "0", "0") + WebRow(zip, "0", "0"));
    ASSERT_EQ(Run(many).outcome, ScanOutcome::Done);
    EXPECT_EQ(host.Count("question"), 0);
}

TEST_F(Type1ScanTest, MoreThanHalfLinkErrorsAskOutsideAClipboardScan) {
    const std::string missing = Item("/missing");
    const std::string zip = Script("/a.zip", HttpReply::Ok("application/zip", "12"));
    const std::string text = WebRow(missing, "1", "1") + WebRow(missing, "1", "1") + WebRow(zip, "1", "1");
    const std::string fls = dir.Write("list.fls", text);
    host.QueueAnswer(false);
    EXPECT_EQ(Run(fls).outcome, ScanOutcome::Canceled);
    EXPECT_EQ(host.Texts("question").back(), ManyLinkErrorsQuestion(66));
    EXPECT_EQ(TempDir::Read(fls), text);
}

TEST_F(Type1ScanTest, NginxAnswersTheRequestsOfType1) {
    NginxServer nginx;
    nginx.WriteFile("site/a.zip", std::string(4321, 'a'));
    nginx.WriteFile("site/index.htm", "<html>hello</html>");
    ASSERT_TRUE(nginx.Start()) << nginx.Error();
    const std::string fls = dir.Write("site.fls", WebRow(nginx.HostPath("/site/a.zip"), "4321", "4321") +
                                                      WebRow(nginx.HostPath("/site/index.htm"), "0", "0") +
                                                      WebRow(nginx.HostPath("/site/gone.zip"), "9", "9"));
    ASSERT_EQ(Run(fls).outcome, ScanOutcome::Done);
    EXPECT_EQ(TempDir::Read(fls), WebRow(nginx.HostPath("/site/a.zip"), "4321", "4321") +
                                      WebRow(nginx.HostPath("/site/index.htm"), "18", "0") +
                                      WebRow(nginx.HostPath("/site/gone.zip"), "ERROR", "9"));
    EXPECT_EQ(observer.labels.back().repeated, " 9");
}

}  // namespace
