#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "support/NginxServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/Type4ProbeRun.h"
#include "web/LinkFault.h"
#include "web/Type4Probe.h"

// The probe against a real web server (nginx on 127.0.0.1, plain and TLS), one at a time and
// many in flight.

namespace {

using namespace std::chrono_literals;

// Two seconds for each of connect, send and receive, so a failing row ends well inside the 20 and
// 30 second waits of the pooled tests.
Type4Options Quick() {
    Type4Options options;
    options.connectTimeout = 2s;
    options.sendTimeout = 2s;
    options.receiveTimeout = 2s;
    return options;
}

// The test server's certificate is self-signed for another name: accepted only by choice.
Type4Options AnyCertificate() {
    Type4Options options = Quick();
    options.acceptAnyCertificate = true;
    return options;
}

class Type4ProbeNginxTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, with proxy variables cleared first. The file contents fix the
    // expected sizes; for example, app.zip is 65536 + 7 = 65543 bytes, and "blank in the name" is
    // 17.
    static void SetUpTestSuite() {
        ClearProxyEnvironment();
        nginx = new NginxServer;
        nginx->WriteFile("site/index.html", std::string(2345, 'i'));
        nginx->WriteFile("site/Docs/Report.PDF", std::string(100, 'r'));
        nginx->WriteFile("site/app.zip", std::string(65536 + 7, 'z'));
        nginx->WriteFile("ssi/page.html", std::string(1234, 's'));
        nginx->WriteFile("site/My File.txt", "blank in the name");
        // The start result is stored, not asserted, so each test fails on its own in SetUp and
        // shows nginx's error text.
        started = nginx->Start();
    }
    static void TearDownTestSuite() {
        delete nginx;
        nginx = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(started) << nginx->Error(); }

    // Resets the state first because callers reuse one ProbeState across several probes. It
    // defaults to accepting any certificate, so TLS items reach nginx despite its self-signed
    // certificate.
    static std::string Probe(const std::string& item, ProbeState& state,
                             const Type4Options& options = AnyCertificate()) {
        ResetProbe(state);
        return RunType4Probe(state, item, options);
    }

    // Owned by the fixture from SetUpTestSuite to TearDownTestSuite; tests only borrow it.
    static inline NginxServer* nginx = nullptr;
    static inline bool started = false;
};

}  // namespace

// The HostPath item has no scheme and must still give the size over plain HTTP.
TEST_F(Type4ProbeNginxTest, PlainAndTlsGiveTheFileSizes) {
    const std::pair<std::string, std::string> cases[] = {
        {nginx->Url("/site/index.html"), "2345"},    {nginx->Url("/site/Docs/Report.PDF"), "100"},
        {nginx->Url("/site/missing.zip"), "ERROR"},  // a 404: never the size of nginx's error page
        {nginx->HostPath("/site/app.zip"), "65543"}, {nginx->Url("/site/My File.txt"), "17"},
        {nginx->TlsUrl("/site/index.html"), "2345"}, {nginx->TlsUrl("/site/app.zip"), "65543"},
    };
    for (const auto& [item, size] : cases) {
        // A new state per item, so no field of an earlier row can match by accident.
        ProbeState state;
        EXPECT_EQ(Probe(item, state), size) << item;
    }
}

TEST_F(Type4ProbeNginxTest, TlsIsSpokenForHttpsItems) {
    ProbeState state;
    EXPECT_EQ(Probe(nginx->TlsUrl("/site/index.html"), state), "2345");
    EXPECT_EQ(state.Secure, 1);
    EXPECT_EQ(state.Scheme, "https://");
    EXPECT_EQ(state.Port, nginx->TlsPort());
    // The certificate is self-signed for another name: accepted by choice.
    EXPECT_NE(HeaderValue(state.RawHeaders, "Server").find("nginx"), std::string::npos);
    // Plain HTTP to the TLS port gets nginx's "400 plain HTTP request sent to HTTPS port" page.
    EXPECT_EQ(Probe("http://" + nginx->TlsHostPath("/site/index.html"), state), "ERROR");
    // These fields come from the second probe, so reusing one state through Probe leaves only the
    // last run's values.
    EXPECT_EQ(state.Status, 400);
    EXPECT_EQ(state.Secure, 0);
}

TEST_F(Type4ProbeNginxTest, CertificatesAreCheckedUnlessAnyIsAccepted) {
    ProbeState state;
    // The second path is the page without a size. Its certificate fault still ends the row with no
    // headers taken, just like a page with a size.
    for (const std::string& item : {nginx->TlsUrl("/site/index.html"), nginx->TlsUrl("/ssi/page.html")}) {
        EXPECT_EQ(Probe(item, state, Quick()), "ERROR") << item;
        EXPECT_TRUE(state.Untrusted) << item;
        EXPECT_EQ(state.RawHeaders, "");
        EXPECT_EQ(LinkFaultText(Type4Fault(state)), "certificate not trusted");
    }
    EXPECT_EQ(Probe(nginx->TlsUrl("/site/index.html"), state, AnyCertificate()), "2345");
    EXPECT_FALSE(state.Untrusted);
    // Accepting the certificate leaves no fault at all, not merely a different one.
    EXPECT_EQ(Type4Fault(state).code, LinkFaultCode::None);
    // Other faults keep their own causes.
    EXPECT_EQ(Probe(nginx->Url("/site/missing.zip"), state, Quick()), "ERROR");
    EXPECT_FALSE(state.Untrusted);
    EXPECT_EQ(LinkFaultText(Type4Fault(state)), "HTTP status 404");
}

TEST_F(Type4ProbeNginxTest, PageWithoutSizeIsDownloadedOverTheSameTransport) {
    // Server-side includes: nginx announces no size, so the body is fetched and counted, over
    // TLS when the HEAD went over TLS (also for an item naming no scheme).
    ProbeState state;
    EXPECT_EQ(Probe(nginx->Url("/ssi/page.html"), state), "1234");
    // An empty Content-Length shows that the 1234 was counted from the body, not announced.
    EXPECT_EQ(HeaderValue(state.RawHeaders, "Content-Length"), "");
    EXPECT_EQ(Probe(nginx->TlsUrl("/ssi/page.html"), state), "1234");
    Type4Options hide = AnyCertificate();
    hide.hideTextSizes = true;
    // Reset by hand because this row calls RunType4Probe directly with its own options.
    ResetProbe(state);
    EXPECT_EQ(RunType4Probe(state, nginx->TlsUrl("/ssi/page.html"), hide), "0");
}

TEST_F(Type4ProbeNginxTest, ManyInFlightGiveTheSameResultsAsOneAtATime) {
    ScriptedHttpServer scripted;
    std::vector<std::string> items;
    // Five items per round for 12 rounds, plus two at the end: 62 rows, mixing delayed and counted
    // scripted answers with nginx hits and 404s.
    for (int i = 0; i < 12; ++i) {
        HttpReply late = HttpReply::Ok("application/zip", std::string(100 + i, 'x'));
        // Row 0 waits 120 ms and row 11 waits 10 ms, so completions arrive out of submit order.
        late.delay = std::chrono::milliseconds(120 - 10 * i);  // later rows finish first
        scripted.Script("/late" + std::to_string(i), late);
        HttpReply text = HttpReply::Make(200, {"Content-Type: text/html"}, std::string(300 + i, 't'));
        scripted.Script("/text" + std::to_string(i), text);
        items.push_back(scripted.Url("/late" + std::to_string(i)));
        items.push_back(scripted.Url("/text" + std::to_string(i)));
        items.push_back(nginx->Url("/site/index.html"));
        items.push_back(nginx->TlsUrl("/site/app.zip"));
        items.push_back(nginx->Url("/site/nothing" + std::to_string(i)));
    }
    items.push_back("http://127.0.0.1:99999/x");
    HttpReply closes;
    closes.mode = HttpReply::Mode::CloseAtOnce;
    scripted.Script("/closes", closes);
    items.push_back(scripted.Url("/closes"));

    // The serial baseline that the pooled results must match row by row.
    std::vector<std::string> oneAtATime;
    for (const auto& item : items) {
        ProbeState state;
        oneAtATime.push_back(Probe(item, state));
    }

    std::map<int, std::string> results;
    std::size_t next = 0;
    int maxInFlight = 0;
    std::function<void()> submitMore;
    Type4ProbePool pool(8, [&](Type4Outcome outcome) {
        EXPECT_EQ(outcome.state.Path, items[outcome.row].substr(items[outcome.row].find('/', 8)));
        results[outcome.row] = outcome.state.ProbeResult;
        submitMore();
    });
    // Assigned after the pool exists because the pool's callback calls it. Both capture by
    // reference, so they share next and results.
    submitMore = [&] {
        while (next < items.size() && pool.CanSubmit()) {
            pool.Submit(static_cast<int>(next), items[next], AnyCertificate());
            ++next;
        }
        maxInFlight = std::max(maxInFlight, pool.InFlight());
    };
    submitMore();
    EXPECT_TRUE(RunEventsUntil([&] { return results.size() == items.size(); }, std::chrono::seconds(30)));
    // Refilling from the callback must reach the pool's limit of 8 at some point.
    EXPECT_EQ(maxInFlight, 8);
    EXPECT_EQ(pool.InFlight(), 0);
    ASSERT_EQ(results.size(), items.size());
    for (std::size_t row = 0; row < items.size(); ++row)
        EXPECT_EQ(results[static_cast<int>(row)], oneAtATime[row]) << items[row];
    // Row 0 is the 100-byte delayed zip, row 1 the 300-byte counted text, and the last row is
    // /closes.
    EXPECT_EQ(oneAtATime[0], "100");
    EXPECT_EQ(oneAtATime[1], "300");
    EXPECT_EQ(oneAtATime.back(), "ERROR");
}

TEST_F(Type4ProbeNginxTest, AbandonAllDropsEveryProbeInFlight) {
    ScriptedHttpServer scripted;
    HttpReply endless = HttpReply::Make(200, {"Content-Type: text/plain"});
    endless.mode = HttpReply::Mode::EndlessBody;
    scripted.Script("/endless.txt", endless);
    HttpReply silent;
    silent.mode = HttpReply::Mode::NeverAnswer;
    scripted.Script("/silent", silent);

    std::vector<Type4Outcome> done;
    Type4ProbePool pool(4, [&done](Type4Outcome outcome) { done.push_back(std::move(outcome)); });
    pool.Submit(0, scripted.Url("/endless.txt"), Quick());
    pool.Submit(1, scripted.Url("/silent"), Quick());
    pool.Submit(2, scripted.Url("/endless.txt"), Quick());
    pool.Submit(3, "http://127.0.0.1:99999/x", Quick());  // finished at once, not yet reported
    // Four submits fill a pool of four.
    EXPECT_FALSE(pool.CanSubmit());
    EXPECT_TRUE(done.empty());  // never from inside Submit
    // Abandoned once the server holds the silent HEAD and both endless GETs (after their HEADs):
    // a connection dropped before its request was read would count as no client gone.
    RunEventsUntil([&] { return scripted.Requests().size() >= 5; }, std::chrono::seconds(5));
    ASSERT_EQ(scripted.Requests().size(), 5u);
    // Only the refused-port row can have reported by now; the other three are still held by the
    // server.
    EXPECT_LE(done.size(), 1u);
    pool.AbandonAll();
    EXPECT_EQ(pool.InFlight(), 0);
    // Abandoning frees every slot at once, without waiting for a report.
    EXPECT_TRUE(pool.CanSubmit());
    done.clear();
    RunEventsUntil([&] { return scripted.ClientsGone() >= 3; }, std::chrono::seconds(2));
    // Three clients gone: the silent HEAD and both endless GETs.
    EXPECT_EQ(scripted.ClientsGone(), 3);
    EXPECT_TRUE(done.empty());  // nothing abandoned reports afterwards

    // The pool goes on with new work after abandoning.
    pool.Submit(7, nginx->Url("/site/index.html"), Quick());
    RunEventsUntil([&] { return !done.empty(); }, std::chrono::seconds(5));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].row, 7);
    EXPECT_EQ(done[0].state.ProbeResult, "2345");
}

namespace {
// The results of the items probed through one pool, by row, and the access log's lines for them.
struct PooledRun {
    std::vector<std::string> results;
    std::vector<std::string> served;
};

// Records the log size before the run, so the served lines are only this run's. It then waits for
// `requests` log lines, because nginx logs after the answer is out.
PooledRun ProbeThroughOnePool(NginxServer& server, const std::vector<std::string>& items,
                              const Type4Options& options, int inFlight, std::size_t requests) {
    const std::size_t before = server.AccessLog().size();
    std::map<int, std::string> results;
    std::size_t next = 0;
    std::function<void()> submitMore;
    Type4ProbePool pool(inFlight, [&](Type4Outcome outcome) {
        results[outcome.row] = outcome.state.ProbeResult;
        submitMore();
    });
    submitMore = [&] {
        for (; next < items.size() && pool.CanSubmit(); ++next)
            pool.Submit(static_cast<int>(next), items[next], options);
    };
    submitMore();
    RunEventsUntil([&] { return results.size() == items.size(); }, std::chrono::seconds(20));
    // nginx logs a request once its answer is out: the client may have read it a moment before.
    RunEventsUntil([&] { return server.AccessLog().size() >= before + requests; }, std::chrono::seconds(2));
    PooledRun run;
    for (std::size_t row = 0; row < items.size(); ++row)
        run.results.push_back(results.count(static_cast<int>(row)) ? results[static_cast<int>(row)] : "none");
    const std::vector<std::string> log = server.AccessLog();
    // The min keeps the start within the log if it now has fewer lines than before.
    run.served.assign(log.begin() + static_cast<std::ptrdiff_t>(std::min(before, log.size())), log.end());
    return run;
}

// Takes the first space-separated field of each log line as the connection and counts distinct
// ones.
int DistinctConnections(const std::vector<std::string>& served) {
    std::set<std::string> connections;
    for (const std::string& line : served)
        connections.insert(line.substr(0, line.find(' ')));
    return static_cast<int>(connections.size());
}

// A line containing " r " counts as one resumed TLS session.
int ResumedSessions(const std::vector<std::string>& served) {
    return static_cast<int>(std::count_if(served.begin(), served.end(), [](const std::string& line) {
        return line.find(" r ") != std::string::npos;
    }));
}
}  // namespace

TEST_F(Type4ProbeNginxTest, ConnectionsAndTlsSessionsAreKeptForTheNextLinksUnlessFreshOnesAreAsked) {
    nginx->WriteFile("once/a.zip", std::string(10, 'a'));
    const std::vector<std::string> plain = {nginx->Url("/site/app.zip"), nginx->Url("/site/missing.zip"),
                                            nginx->Url("/ssi/page.html"), nginx->Url("/site/index.html"),
                                            nginx->Url("/site/app.zip")};
    const std::vector<std::string> plainResults = {"65543", "ERROR", "1234", "2345", "65543"};
    const std::vector<std::string> tls(3, nginx->TlsUrl("/site/app.zip"));
    // The server closes each connection after its answer: the next one resumes the TLS session.
    const std::vector<std::string> tlsOnce(3, nginx->TlsUrl("/once/a.zip"));
    struct Case {
        const char* name;
        const std::vector<std::string>& items;
        std::vector<std::string> results;
        bool fresh;
        std::size_t requests;  // the page without a size is asked twice: HEAD, then GET
        int connections;
        int resumed;
    };
    // With kept connections, everything goes over one connection. When the server closes after
    // each answer, there are three connections, and only the second and third can resume the first
    // one's session. With fresh connections, nothing resumes.
    const Case cases[] = {
        {"plain, kept", plain, plainResults, false, 6, 1, 0},
        {"plain, fresh", plain, plainResults, true, 6, 6, 0},
        {"TLS, kept", tls, {"65543", "65543", "65543"}, false, 3, 1, 0},
        {"TLS, fresh", tls, {"65543", "65543", "65543"}, true, 3, 3, 0},
        {"TLS, server closes, kept session", tlsOnce, {"10", "10", "10"}, false, 3, 3, 2},
        {"TLS, server closes, fresh", tlsOnce, {"10", "10", "10"}, true, 3, 3, 0},
    };
    for (const Case& c : cases) {
        Type4Options options = Quick();
        options.freshConnections = c.fresh;
        options.acceptAnyCertificate = true;  // the test server's certificate is its own
        // One in flight, so the items go out in order and each can reuse what the previous one
        // left.
        const PooledRun run = ProbeThroughOnePool(*nginx, c.items, options, 1, c.requests);
        EXPECT_EQ(run.results, c.results) << c.name;
        ASSERT_EQ(run.served.size(), c.requests) << c.name;
        EXPECT_EQ(DistinctConnections(run.served), c.connections) << c.name;
        EXPECT_EQ(ResumedSessions(run.served), c.resumed) << c.name;
    }
}
