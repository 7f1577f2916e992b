#include <gtest/gtest.h>

#include <QByteArray>
#include <QTimer>
#include <chrono>
#include <thread>
#include <vector>

#include "support/ScopedEnvironment.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestRun.h"
#include "support/Type4ProbeRun.h"
#include "web/LinkFault.h"
#include "web/Type4Probe.h"

// The probe against the scripted server on 127.0.0.1: what it sends, and what it makes of
// answers nginx would never give.

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Type4ProbeHttpTest : public ::testing::Test {
protected:
    void SetUp() override { ClearProxyEnvironment(); }

    static Type4Options Quick() {
        Type4Options options;
        options.connectTimeout = 300ms;
        options.sendTimeout = 300ms;
        options.receiveTimeout = 300ms;
        return options;
    }

    std::string Probe(const std::string& item, const Type4Options& options = Quick()) {
        ResetProbe(state);
        return RunType4Probe(state, item, options);
    }

    ScriptedHttpServer server;
    ProbeState state;
};

std::string HeaderLine(const std::string& request, const std::string& name) {
    const auto at = request.find("\r\n" + name + ":");
    if (at == std::string::npos)
        return {};
    return request.substr(at + 2, request.find("\r\n", at + 2) - at - 2);
}

}  // namespace

TEST_F(Type4ProbeHttpTest, HeadRequestAsTheProbeSendsIt) {
    server.Script("/dir/a.zip", HttpReply::Ok("application/zip", std::string(1234, 'z')));
    EXPECT_EQ(Probe(server.Url("/dir/a.zip")), "1234");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "HEAD /dir/a.zip HTTP/1.1");
    EXPECT_EQ(HeaderLine(request, "User-Agent"), std::string("User-Agent: ") + kProbeUserAgent);
    EXPECT_EQ(HeaderLine(request, "Host"), "Host: " + server.HostPath(""));
    EXPECT_EQ(HeaderLine(request, "Cache-Control"), "Cache-Control: no-cache");
    EXPECT_EQ(HeaderLine(request, "Pragma"), "Pragma: no-cache");

    EXPECT_EQ(state.ProbeResult, "1234");
    EXPECT_EQ(state.Host, "127.0.0.1");
    EXPECT_EQ(state.Port, server.Port());
    EXPECT_EQ(state.Path, "/dir/a.zip");
    EXPECT_EQ(state.RawHeaders.substr(0, 17), "HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(HeaderValue(state.RawHeaders, "Content-Length"), "1234");
}

TEST_F(Type4ProbeHttpTest, TheFinalStatusDecidesAndBrokenLinksAreErrors) {
    // An error page's size is no link's size.
    server.Script("/gone.html",
                  HttpReply::Make(404, {"Content-Type: application/x-missing", "Content-Length: 321"}));
    server.Script("/fail", HttpReply::Make(500, {"Content-Type: application/octet-stream"}));
    server.Script("/teapot", HttpReply::Make(418, {"Content-Length: 5"}, "short"));
    server.Script("/moved", HttpReply::Redirect(301, "/fine.zip"));
    server.Script("/fine.zip", HttpReply::Ok("application/zip", std::string(64, 'f')));
    server.Script("/moved-away", HttpReply::Redirect(302, "/gone.html"));
    server.Script("/not-modified", HttpReply::Make(304, {"Content-Length: 9"}));
    struct Case {
        std::string path, result;
        long status;
    };
    const Case cases[] = {
        {"/gone.html", "ERROR", 404},  {"/fail", "ERROR", 500},
        {"/teapot", "ERROR", 418},     {"/moved", "64", 200},
        {"/moved-away", "ERROR", 404}, {"/not-modified", "9", 304},  // below 400: the size table as before
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Probe(server.Url(c.path)), c.result) << c.path;
        EXPECT_EQ(state.Status, c.status) << c.path;
        EXPECT_FALSE(state.OverTime) << c.path;
    }
}

TEST_F(Type4ProbeHttpTest, AHeadRefusedWith403405Or501IsAskedOnceMoreWithGet) {
    // The GET's body never ends: only a GET that stops after the headers gives its size.
    HttpReply endless = HttpReply::Make(200, {"Content-Type: application/zip", "Content-Length: 4321"});
    endless.mode = HttpReply::Mode::EndlessBody;
    HttpReply pageWithoutSize = HttpReply::Make(200, {"Content-Type: text/html"}, std::string(77, 'h'));
    struct Case {
        int headStatus;
        HttpReply get;
        std::string result;
        std::vector<std::string> methods;
    };
    const Case cases[] = {
        {405, endless, "4321", {"HEAD", "GET"}},
        {403, endless, "4321", {"HEAD", "GET"}},
        {501, HttpReply::Make(404, {"Content-Length: 150"}), "ERROR", {"HEAD", "GET"}},
        {403, HttpReply::Make(403, {"Content-Length: 150"}), "ERROR", {"HEAD", "GET"}},  // asked once
        // The GET's headers decide by the size table: a text without size is counted.
        {405, pageWithoutSize, "77", {"HEAD", "GET", "GET"}},
        {404, endless, "ERROR", {"HEAD"}},  // other statuses: no second question
        {500, endless, "ERROR", {"HEAD"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = "/refused" + std::to_string(n++);
        server.Script("HEAD " + path, HttpReply::Make(c.headStatus, {"Content-Length: 10"}));
        server.Script("GET " + path, c.get);
        const std::size_t before = server.RequestLines().size();
        const auto start = Clock::now();
        EXPECT_EQ(Probe(server.Url(path)), c.result) << c.headStatus << " " << path;
        EXPECT_LT(Clock::now() - start, 5s) << path;
        const auto lines = server.RequestLines();
        std::vector<std::string> methods;
        for (std::size_t i = before; i < lines.size(); ++i)
            methods.push_back(lines[i].substr(0, lines[i].find(' ')));
        EXPECT_EQ(methods, c.methods) << path;
        EXPECT_EQ(lines.back(), methods.back() + " " + path + " HTTP/1.1");
    }
    EXPECT_EQ(HeaderLine(server.Requests().back(), "User-Agent"),
              std::string("User-Agent: ") + kProbeUserAgent);
}

TEST_F(Type4ProbeHttpTest, EveryRowEndsWithinItsTimeCap) {
    // A text body without a size that never ends, a header line every 100 ms for ever, and an
    // answer that never begins: the silence limits (10 s here) never end them; the cap does.
    HttpReply endless = HttpReply::Make(200, {"Content-Type: text/plain"});
    endless.mode = HttpReply::Mode::EndlessBody;
    server.Script("/endless.txt", endless);
    std::vector<std::string> headerLines(100, "X-Drip: 1");
    HttpReply drip = HttpReply::Make(200, headerLines);
    drip.pieceGap = 1ms;
    server.Script("/drip", drip);
    HttpReply silent;
    silent.mode = HttpReply::Mode::NeverAnswer;
    server.Script("/silent", silent);
    Type4Options capped = Quick();
    capped.sendTimeout = capped.receiveTimeout = 10s;
    capped.maxTime = 300ms;
    for (const char* path : {"/endless.txt", "/drip", "/silent"}) {
        const auto start = Clock::now();
        EXPECT_EQ(Probe(server.Url(path), capped), "ERROR") << path;
        const auto took = Clock::now() - start;
        EXPECT_TRUE(state.OverTime) << path;
        EXPECT_GE(took, 250ms) << path;
        EXPECT_LT(took, 3s) << path;
    }

    // 0 is no cap at all, not a cap of no time.
    HttpReply late = HttpReply::Ok("application/zip", "late");
    late.delay = 200ms;
    server.Script("/late.zip", late);
    Type4Options uncapped = Quick();
    uncapped.maxTime = 0ms;
    EXPECT_EQ(Probe(server.Url("/late.zip"), uncapped), "4");
    EXPECT_FALSE(state.OverTime);
    capped.maxTime = 50ms;
    EXPECT_EQ(Probe(server.Url("/late.zip"), capped), "ERROR");
}

TEST_F(Type4ProbeHttpTest, NoResponseIsAnError) {
    HttpReply closes;
    closes.mode = HttpReply::Mode::CloseAtOnce;
    server.Script("/closes", closes);
    EXPECT_EQ(Probe(server.Url("/closes")), "ERROR");
    EXPECT_TRUE(state.RawHeaders.empty());

    int unusedPort = 0;
    {
        ScriptedHttpServer gone;
        unusedPort = gone.Port();
    }
    EXPECT_EQ(Probe("http://127.0.0.1:" + std::to_string(unusedPort) + "/x"), "ERROR");
    EXPECT_EQ(Probe("http://127.0.0.1:99999/x"), "ERROR");  // no such port: no request at all
}

TEST_F(Type4ProbeHttpTest, SilentServerEndsAfterTheReceiveTimeOut) {
    HttpReply silent;
    silent.mode = HttpReply::Mode::NeverAnswer;
    server.Script("/silent", silent);
    Type4Options options = Quick();
    options.sendTimeout = 10s;  // the request goes out at once; the silence after it is the server's
    const auto start = Clock::now();
    EXPECT_EQ(Probe(server.Url("/silent"), options), "ERROR");
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 250ms);  // the time-out, not an at once refusal (clocks differ by a little)
    // Not the 10 s of the other time-outs: a bound no machine load comes near.
    EXPECT_LT(took, options.sendTimeout);
}

TEST_F(Type4ProbeHttpTest, StalledTlsHandshakeEndsAfterTheConnectTimeOut) {
    // The scripted server speaks no TLS: it waits for a request line that never comes.
    Type4Options options = Quick();
    options.sendTimeout = 10s;
    options.receiveTimeout = 10s;
    const auto start = Clock::now();
    EXPECT_EQ(Probe("https://" + server.HostPath("/x"), options), "ERROR");
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 250ms);  // the time-out, not an at once refusal (clocks differ by a little)
    // Not the 10 s of the other time-outs: a bound no machine load comes near.
    EXPECT_LT(took, options.sendTimeout);
}

TEST_F(Type4ProbeHttpTest, HeaderLinesEndedByLineFeedOnlyAreReadAsCrLf) {
    HttpReply bare;
    bare.head = "HTTP/1.1 200 OK\nContent-Type: application/zip\nContent-Length: 9\n\n";
    server.Script("/bare", bare);
    EXPECT_EQ(Probe(server.Url("/bare")), "9");
    EXPECT_EQ(state.RawHeaders,
              "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 9\r\n\r\n");
}

TEST_F(Type4ProbeHttpTest, SlowButSteadyAnswerIsNoTimeOut) {
    // One byte every 5 ms: the whole answer takes longer than the receive time-out, yet the
    // line never goes silent for that long. (Silence is measured per header line and body piece.)
    HttpReply slow = HttpReply::Make(
        200, {"X-A: 1", "X-B: 2", "X-C: 3", "X-D: 4", "X-E: 5", "X-F: 6", "Content-Length: 77"});
    slow.pieceGap = 5ms;
    slow.delay = 100ms;
    server.Script("/slow", slow);
    const auto start = Clock::now();
    EXPECT_EQ(Probe(server.Url("/slow")), "77");
    EXPECT_GT(Clock::now() - start, 400ms);
}

TEST_F(Type4ProbeHttpTest, LongHeaderBlockIsReadWhole) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back("X-Policy-" + std::to_string(i) + ": " + std::string(60, 'p'));
    lines.push_back("Content-Type: application/pdf");
    lines.push_back("Content-Length: 4096");
    server.Script("/big-headers.pdf", HttpReply::Make(200, lines));
    EXPECT_EQ(Probe(server.Url("/big-headers.pdf")), "4096");
    EXPECT_GT(state.RawHeaders.size(), 2000u);
}

TEST_F(Type4ProbeHttpTest, ContentLengthAboveTwoGigabytesIsExact) {
    server.Script("/disk.iso", HttpReply::Make(200, {"Content-Type: application/octet-stream",
                                                     "Content-Length: 3221225472"}));
    EXPECT_EQ(Probe(server.Url("/disk.iso")), "3221225472");
}

TEST_F(Type4ProbeHttpTest, RedirectsAreFollowedWithHead) {
    server.Script("/old", HttpReply::Redirect(301, "/moved"));
    server.Script("/moved", HttpReply::Redirect(302, "/other"));
    server.Script("/other", HttpReply::Redirect(303, "/temp"));
    server.Script("/temp", HttpReply::Redirect(307, server.Url("/new.zip")));
    server.Script("/new.zip", HttpReply::Ok("application/zip", std::string(555, 'n')));
    EXPECT_EQ(Probe(server.Url("/old")), "555");
    EXPECT_EQ(server.RequestLines(),
              (std::vector<std::string>{"HEAD /old HTTP/1.1", "HEAD /moved HTTP/1.1", "HEAD /other HTTP/1.1",
                                        "HEAD /temp HTTP/1.1", "HEAD /new.zip HTTP/1.1"}));
    EXPECT_EQ(state.RawHeaders.find("Location"), std::string::npos);  // the final response's headers
}

TEST_F(Type4ProbeHttpTest, AtMostTenRedirects) {
    for (int i = 0; i < 10; ++i)
        server.Script("/r" + std::to_string(i), HttpReply::Redirect(302, "/r" + std::to_string(i + 1)));
    server.Script("/r10", HttpReply::Ok("application/zip", "ten"));
    EXPECT_EQ(Probe(server.Url("/r0")), "3");  // ten redirects
    server.Script("/r10", HttpReply::Redirect(302, "/r11"));
    server.Script("/r11", HttpReply::Ok("application/zip", "eleven"));
    EXPECT_EQ(Probe(server.Url("/r0")), "ERROR");
}

TEST_F(Type4ProbeHttpTest, RedirectsLeaveTheWebNever) {
    // An FTP client would connect to the named port and wait for a greeting: no connection
    // may come.
    const std::string ftp = "ftp://" + server.HostPath("/x");
    for (const std::string& target :
         {ftp, std::string("ftps://") + server.HostPath("/x"), std::string("file:///etc/hostname")}) {
        server.Script("/elsewhere", HttpReply::Redirect(302, target));
        const int before = server.Connections();
        EXPECT_EQ(Probe(server.Url("/elsewhere")), "ERROR") << target;
        EXPECT_EQ(server.Connections(), before + 1) << target;
    }
    // An item's own scheme other than http or https is never asked, least of all as plain HTTP
    // with its credentials.
    server.Script("/x", HttpReply::Ok("application/zip", "plain"));
    const int before = server.Connections();
    EXPECT_EQ(Probe("ftp://user:pw@" + server.HostPath("/x")), "ERROR");
    EXPECT_EQ(server.Connections(), before);
    EXPECT_EQ(state.ItemFault, LinkReadError::NotWebScheme);
}

TEST_F(Type4ProbeHttpTest, TextWithoutSizeIsDownloadedAndCounted) {
    server.Script("/page.html", HttpReply::Make(200, {"Content-Type: text/html"}, std::string(70001, 'h')));
    server.Script(
        "/sniff",
        HttpReply::Make(200, {"Content-Type: application/octet-stream", "X-Content-Type-Options: nosniff"},
                        "ten bytes!"));
    EXPECT_EQ(Probe(server.Url("/page.html")), "70001");
    EXPECT_EQ(Probe(server.Url("/sniff")), "10");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET /page.html HTTP/1.1");
    EXPECT_EQ(HeaderLine(requests[1], "User-Agent"), std::string("User-Agent: ") + kDownloadUserAgent);
    EXPECT_EQ(HeaderLine(requests[1], "Cache-Control"), "Cache-Control: no-cache");

    Type4Options noDownload = Quick();
    noDownload.downloadText = false;
    EXPECT_EQ(Probe(server.Url("/page.html"), noDownload), "0");
    Type4Options hideText = Quick();
    hideText.hideTextSizes = true;
    EXPECT_EQ(Probe(server.Url("/page.html"), hideText), "0");
    EXPECT_EQ(server.Requests().size(), 6u);  // two more HEADs, no GET
}

TEST_F(Type4ProbeHttpTest, HostileAnswersAreErrorsWithTheirCause) {
    // A text without a size is downloaded and counted: a body that does not come whole has no size.
    const std::string text = "Content-Type: text/plain";
    HttpReply resetMidBody = HttpReply::Make(200, {text}, std::string(5000, 'b'));
    resetMidBody.resetAfter = static_cast<std::int64_t>(resetMidBody.head.size()) + 1000;
    HttpReply stalls = HttpReply::Make(200, {text}, "late body");
    stalls.bodyGate = "never opened";
    struct Case {
        std::string path;
        HttpReply reply;
        std::string result, cause;
    };
    const Case cases[] = {
        {"/reset.txt", resetMidBody, "ERROR", "body cut short or malformed"},
        {"/bad-chunk.txt",
         HttpReply::Make(200, {text, "Transfer-Encoding: chunked"}, "zz\r\nabc\r\n0\r\n\r\n"), "ERROR",
         "body cut short or malformed"},
        {"/huge-chunk.txt",
         HttpReply::Make(200, {text, "Transfer-Encoding: chunked"},
                         "fffffffffffffffffffff\r\nabc\r\n0\r\n\r\n"),
         "ERROR", "body cut short or malformed"},
        {"/stalls.txt", stalls, "ERROR", "no response"},
        // Two sizes: the framing is broken and neither may be taken (RFC 9112, 6.3); the same size
        // twice is one size.
        {"/two.zip", HttpReply::Make(200, {"Content-Length: 10", "Content-Length: 20"}), "ERROR",
         "conflicting Content-Length"},
        {"/list.zip", HttpReply::Make(200, {"Content-Length: 10, 20"}), "ERROR",
         "conflicting Content-Length"},
        {"/same.zip", HttpReply::Make(200, {"Content-Length: 7", "content-length: 7, 7"}), "7", ""},
        // A redirect not followed is named with its target.
        {"/loop", HttpReply::Redirect(302, "/loop"), "ERROR",
         "too many redirects, the last to " + server.Url("/loop")},
        {"/to-file", HttpReply::Redirect(302, "file:///etc/hostname"), "ERROR",
         "redirect to file:///etc/hostname, a scheme not allowed"},
        {"/to-gopher", HttpReply::Redirect(302, "gopher://" + server.HostPath("/x")), "ERROR",
         "redirect to gopher://" + server.HostPath("/x") + ", a scheme not allowed"},
        {"/to-ftp", HttpReply::Redirect(307, "ftp://" + server.HostPath("/x")), "ERROR",
         "redirect to ftp://" + server.HostPath("/x") + ", a scheme not allowed"},
    };
    for (const Case& c : cases)
        server.Script(c.path, c.reply);
    for (const Case& c : cases) {
        EXPECT_EQ(Probe(server.Url(c.path)), c.result) << c.path;
        EXPECT_EQ(LinkFaultText(Type4Fault(state)), c.cause) << c.path;
    }
}

TEST_F(Type4ProbeHttpTest, EndlessBodyIsAbandonedOnStop) {
    HttpReply endless = HttpReply::Make(200, {"Content-Type: text/plain"});
    endless.mode = HttpReply::Mode::EndlessBody;
    server.Script("/endless.txt", endless);
    const auto start = Clock::now();
    int asked = 0;
    const std::string result = RunType4Probe(state, server.Url("/endless.txt"), Quick(), [&] {
        ++asked;
        return Clock::now() - start > 300ms;
    });
    EXPECT_EQ(result, "ERROR");
    EXPECT_GT(asked, 1);
    EXPECT_EQ(state.Path, "/endless.txt");  // the labels still name the URL
    EXPECT_EQ(server.RequestLines().back(), "GET /endless.txt HTTP/1.1");
    for (int i = 0; i < 100 && server.ClientsGone() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(server.ClientsGone(), 1);
}

TEST_F(Type4ProbeHttpTest, TheProbeAdvancesInTheEventLoopAndNeverBlocks) {
    HttpReply late = HttpReply::Ok("application/zip", "abc");
    late.gate = "timer";
    server.Script("/late.zip", late);
    std::vector<std::string> order;
    Type4ProbePool pool(1, [&order](Type4Outcome done) { order.push_back(done.state.ProbeResult); });
    pool.Submit(0, server.Url("/late.zip"), Quick());
    // Submit only starts the request; the answer comes through the event loop, which handles
    // other events (the window's) meanwhile.
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(pool.InFlight(), 1);
    // The answer waits for a timer of the window: it comes only if events run meanwhile.
    QTimer::singleShot(20, [&] {
        order.push_back("timer");
        server.OpenGate("timer");
    });
    EXPECT_TRUE(RunEventsUntil([&order] { return order.size() == 2; }, 10s));
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "3"}));
    EXPECT_EQ(pool.InFlight(), 0);
}

TEST_F(Type4ProbeHttpTest, ProxyFromTheEnvironment) {
    // The scripted server stands in for a proxy: the probe for a name that no resolver knows
    // reaches it as an absolute request target.
    server.Script("http://dovrex-proxy-test.invalid/file.zip",
                  HttpReply::Ok("application/zip", std::string(42, 'p')));
    ScopedEnvironment environment;
    environment.Set("http_proxy", server.Url(""));
    environment.Set("no_proxy", "localhost");
    EXPECT_EQ(Probe("http://dovrex-proxy-test.invalid/file.zip"), "42");
    EXPECT_EQ(server.RequestLines().back(), "HEAD http://dovrex-proxy-test.invalid/file.zip HTTP/1.1");

    // Listed in no_proxy: straight to the server.
    server.Script("/direct.zip", HttpReply::Ok("application/zip", "d"));
    environment.Set("no_proxy", "127.0.0.1");
    EXPECT_EQ(Probe(server.Url("/direct.zip")), "1");
    EXPECT_EQ(server.RequestLines().back(), "HEAD /direct.zip HTTP/1.1");
}

TEST_F(Type4ProbeHttpTest, UserPartGoesOutAsBasicCredentialsAndNowhereElse) {
    server.Script("/a.zip", HttpReply::Ok("application/zip", "12345"));
    // Escaped in the URL, decoded in the credentials: "us@er" and "p:ss".
    EXPECT_EQ(Probe("http://us%40er:p%3Ass@" + server.HostPath("/a.zip")), "5");
    EXPECT_EQ(state.Host, "127.0.0.1");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "HEAD /a.zip HTTP/1.1");
    EXPECT_EQ(HeaderLine(request, "Host"), "Host: " + server.HostPath(""));
    EXPECT_EQ(HeaderLine(request, "Authorization"), "Authorization: Basic dXNAZXI6cDpzcw==");
    EXPECT_EQ(request.find("p%3Ass"), std::string::npos);
    EXPECT_EQ(request.find("us%40er"), std::string::npos);
}

TEST_F(Type4ProbeHttpTest, PasswordsWithRawSignsAndFragmentsGoOutAsTheLinkMeansThem) {
    server.Script("/a.zip", HttpReply::Ok("application/zip", "12345"));
    server.Script("/a.zip?v=1", HttpReply::Ok("application/zip", "123"));
    const std::string at = server.HostPath("/a.zip");
    struct Case {
        std::string item;
        std::string requestLine;
        std::string credentials;  // "" when no Authorization may go out
    };
    const Case cases[] = {
        // The user part ends at the last "@" before the path.
        {"http://alice:p@ss@" + at, "HEAD /a.zip HTTP/1.1", "alice:p@ss"},
        {"http://alice:p#ss@" + at, "HEAD /a.zip HTTP/1.1", "alice:p#ss"},
        {"http://alice:p?ss@" + at, "HEAD /a.zip HTTP/1.1", "alice:p?ss"},
        {"HTTP://bob:pw@" + at + "#part-2", "HEAD /a.zip HTTP/1.1", "bob:pw"},
        // The fragment is never sent, neither raw nor as "%23".
        {server.Url("/a.zip?v=1#top"), "HEAD /a.zip?v=1 HTTP/1.1", ""},
        {server.Url("/a.zip#x?y=1"), "HEAD /a.zip HTTP/1.1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const std::size_t before = server.Requests().size();
        EXPECT_NE(Probe(c.item), "ERROR");
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        const std::string& request = requests.back();
        EXPECT_EQ(request.substr(0, request.find("\r\n")), c.requestLine);
        const std::string basic = QByteArray::fromStdString(c.credentials).toBase64().toStdString();
        EXPECT_EQ(HeaderLine(request, "Authorization"),
                  c.credentials.empty() ? "" : "Authorization: Basic " + basic);
        EXPECT_EQ(request.find('#'), std::string::npos);
        EXPECT_EQ(request.find("%23"), std::string::npos);
    }
}

TEST_F(Type4ProbeHttpTest, HttpsInAnyLetterCaseSpeaksTlsAndNothingInPlain) {
    // A plain HTTP server on the port: what reaches it is a TLS ClientHello (a handshake record,
    // 0x16 0x03), never a request line, and the password never in the clear.
    for (const std::string scheme : {"HTTPS://", "Https://"}) {
        SCOPED_TRACE(scheme);
        const std::size_t before = server.Received().size();
        EXPECT_EQ(Probe(scheme + "carol:TopSecret@" + server.HostPath("/x")), "ERROR");
        EXPECT_EQ(state.Scheme, "https://");
        EXPECT_EQ(state.Secure, 1);
        EXPECT_TRUE(server.Requests().empty());
        // The server's thread may keep the bytes a moment after the probe gave up.
        const auto deadline = Clock::now() + 5s;
        auto received = server.Received();
        while ((received.size() <= before || received.back().size() < 2) && Clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
            received = server.Received();
        }
        ASSERT_EQ(received.size(), before + 1);
        const std::string& hello = received.back();
        ASSERT_GE(hello.size(), 2u);
        EXPECT_EQ(hello.substr(0, 2), std::string("\x16\x03", 2));
        EXPECT_EQ(hello.find("HEAD"), std::string::npos);
        EXPECT_EQ(hello.find("TopSecret"), std::string::npos);
        EXPECT_EQ(hello.find(QByteArray("carol:TopSecret").toBase64().toStdString()), std::string::npos);
    }
}

TEST_F(Type4ProbeHttpTest, ALinkThatCannotBeReadSendsNothing) {
    // No request without its credentials, and none to a place other than the one written.
    for (const std::string& item :
         {std::string("http://u:p@127.0.0.1:99999/a.zip"), "ftp://u:p@" + server.HostPath("/a.zip")}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(Probe(item), "ERROR");
        EXPECT_TRUE(state.ItemFault.has_value());
    }
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(Type4ProbeHttpTest, Ipv6LiteralIsReached) {
    ScriptedHttpServer six(ScriptedHttpServer::Loopback::IPv6);
    six.Script("/x.zip", HttpReply::Ok("application/zip", "abc"));
    EXPECT_EQ(Probe(six.Url("/x.zip")), "3");
    EXPECT_EQ(state.Host, "[::1]");
    EXPECT_EQ(state.Port, six.Port());
    const auto requests = six.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(HeaderLine(requests[0], "Host"), "Host: [::1]:" + std::to_string(six.Port()));
}
