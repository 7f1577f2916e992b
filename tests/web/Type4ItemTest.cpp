#include <gtest/gtest.h>

#include "base/MaskedUrl.h"
#include "web/LinkFault.h"
#include "web/Type4Probe.h"

// How an item is split, what the headers say and which size the table reports: no network.

namespace {

ProbeState Prepared(const std::string& item, bool* ok = nullptr) {
    ProbeState state;
    ResetProbe(state);
    const bool prepared = PrepareType4Probe(state, item);
    if (ok != nullptr)
        *ok = prepared;
    return state;
}

std::string Headers(const std::vector<std::string>& lines) {
    std::string text = "HTTP/1.1 200 OK\r\n";
    for (const auto& line : lines)
        text += line + "\r\n";
    return text + "\r\n";
}

}  // namespace

TEST(Type4ItemTest, SplitsSchemePortPathAndHost) {
    struct Case {
        std::string item;
        std::string scheme;
        int port;
        std::string path;
        std::string host;
        int secure;
        std::string url;
    };
    const Case cases[] = {
        {"https://Example.COM/a.zip", "https://", 0, "/a.zip", "example.com", 1, "https://example.com/a.zip"},
        {"example.com:8443/x/y.js", "http://", 8443, "/x/y.js", "example.com", 1,
         "https://example.com:8443/x/y.js"},
        {"http://example.com", "http://", 0, "/", "example.com", 0, "http://example.com/"},
        {"http://WWW.Example.org/Dir/File.ZIP", "http://", 0, "/Dir/File.ZIP", "www.example.org", 0,
         "http://www.example.org/Dir/File.ZIP"},
        {"http://example.com/a:b/c.htm", "http://", 0, "/a:b/c.htm", "example.com", 0,
         "http://example.com/a:b/c.htm"},
        // A scheme in any letter case is that scheme (RFC 3986).
        {"HTTP://example.com:8080/p", "http://", 8080, "/p", "example.com", 0, "http://example.com:8080/p"},
        {"HTTPS://carol:TopSecret@Example.com/x", "https://", 0, "/x", "example.com", 1,
         "https://carol:TopSecret@example.com/x"},
        {"hTTpS://example.com:8080/p", "https://", 8080, "/p", "example.com", 1,
         "https://example.com:8080/p"},
        {"https://example.com:8080/p", "https://", 8080, "/p", "example.com", 1,
         "https://example.com:8080/p"},
        {"http://example.com:443/p", "http://", 443, "/p", "example.com", 1, "https://example.com:443/p"},
        {"example.com:/p", "http://", 0, "/p", "example.com", 0, "http://example.com/p"},
        {"example.com\\dir\\f.txt", "http://", 0, "/dir\\f.txt", "example.com", 0,
         "http://example.com/dir%5Cf.txt"},
        // The fragment is never part of the request (RFC 3986: "#" ends the path and the query).
        {"http://example.com/My File#1.pdf?x=1", "http://", 0, "/My File", "example.com", 0,
         "http://example.com/My%20File"},
        {"http://example.com/a?x=1#top", "http://", 0, "/a?x=1", "example.com", 0,
         "http://example.com/a?x=1"},
        {"http://example.com#top", "http://", 0, "/", "example.com", 0, "http://example.com/"},
        {"http://example.com/caf\xc3\xa9%20x", "http://", 0, "/caf\xc3\xa9%20x", "example.com", 0,
         "http://example.com/caf%C3%A9%20x"},
        // The authority as a URL parser reads it: a user part is never the host, an IPv6 literal
        // keeps its brackets, and the user part goes on to libcurl as written.
        {"http://user@Example.com/a", "http://", 0, "/a", "example.com", 0, "http://user@example.com/a"},
        {"u%40x:p%3Aw@[::1]:8080/x", "http://", 8080, "/x", "[::1]", 0, "http://u%40x:p%3Aw@[::1]:8080/x"},
        {"https://[2001:DB8::1]/f?q=1", "https://", 0, "/f?q=1", "[2001:db8::1]", 1,
         "https://[2001:db8::1]/f?q=1"},
        {"http://example.com?q=1", "http://", 0, "/?q=1", "example.com", 0, "http://example.com/?q=1"},
        // The user part ends at the last "@" before the path: a raw "@", "#" or "?" in a password
        // stays in it and goes out escaped, so the credentials are sent.
        {"http://u:p@ss@host.example/a", "http://", 0, "/a", "host.example", 0,
         "http://u:p%40ss@host.example/a"},
        {"http://u:p#ss@host.example/a#f", "http://", 0, "/a", "host.example", 0,
         "http://u:p%23ss@host.example/a"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const ProbeState state = Prepared(c.item, &ok);
        SCOPED_TRACE(c.item);
        EXPECT_TRUE(ok);
        EXPECT_EQ(state.Scheme, c.scheme);
        EXPECT_EQ(state.Port, c.port);
        EXPECT_EQ(state.Path, c.path);
        EXPECT_EQ(state.Host, c.host);
        EXPECT_EQ(state.Secure, c.secure);
        EXPECT_EQ(state.ProbeResult, "0");
        EXPECT_EQ(Type4RequestUrl(state), c.url);
    }
}

TEST(Type4ItemTest, PasswordsAreMaskedWhereverAUrlIsShown) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://user:secret@host/a", "http://user:***@host/a"},
        {"user:secret@host:80/x", "user:***@host:80/x"},  // type 1: no scheme
        {"https://u:p@ss@h/?x=a:b@c", "https://u:***@h/?x=a:b@c"},
        {"https://user@host/", "https://user@host/"},  // no password
        {"http://host/a:b@c", "http://host/a:b@c"},    // an "@" in the path
        {"host/x?r=http://a:b@c", "host/x?r=http://a:b@c"},
        {"http://[::1]:8080/x", "http://[::1]:8080/x"},
        // A comment row's link is masked behind its "#".
        {"#http://u:pw@h/", "#http://u:***@h/"},
        {"#comment a:b@c", "#comment a:***@c"},
        // The scheme in any letter case; the user part up to the last "@" before the path.
        {"HTTPS://carol:TopSecret@host/x", "HTTPS://carol:***@host/x"},
        {"http://u:p#ss@host/a", "http://u:***@host/a"},
        {"http://u:p?ss@host/a?q=1", "http://u:***@host/a?q=1"},
        {"u:p@ss#x?y@host:80/x", "u:***@host:80/x"},
        {"http://host/?to=a:b@c", "http://host/?to=a:b@c"},
        {"", ""},
    };
    for (const auto& [url, shown] : cases)
        EXPECT_EQ(MaskedUrl(url), shown) << url;
}

TEST(Type4ItemTest, ItemsTheParserCannotReadAreErrorsWithTheirCause) {
    const std::pair<std::string, LinkFaultCode> cases[] = {
        {"http://example.com:70000/x", LinkFaultCode::UnreadableUrl},
        {"http://host name/x", LinkFaultCode::UnreadableUrl},
        {"http:///x", LinkFaultCode::UnreadableUrl},
        // A "/" in a password must be written "%2F": unescaped it ends the authority early.
        {"https://u:pass/word@host/x", LinkFaultCode::UnreadableUrl},
        {"ftp://u:p@host/x", LinkFaultCode::NotWebScheme},
        {"FILE://host/etc/passwd", LinkFaultCode::NotWebScheme},
    };
    for (const auto& [item, code] : cases) {
        bool ok = true;
        ProbeState state = Prepared(item, &ok);
        SCOPED_TRACE(item);
        EXPECT_FALSE(ok);
        state.ProbeResult = "ERROR";
        EXPECT_EQ(Type4Fault(state).code, code);
    }
    EXPECT_EQ(LinkFaultText({LinkFaultCode::UnreadableUrl, 0}), "URL cannot be read");
    EXPECT_EQ(LinkFaultText({LinkFaultCode::NotWebScheme, 0}), "scheme is not http or https");
}

TEST(Type4ItemTest, PortAboveTheRangeCannotBeProbed) {
    bool ok = true;
    const ProbeState state = Prepared("http://example.com:70000/x", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(state.Port, 0);
    EXPECT_EQ(state.Path, "/x");
    EXPECT_EQ(Prepared("http://example.com:65535/x", &ok).Port, 65535);
    EXPECT_TRUE(ok);
}

TEST(Type4ItemTest, ResetKeepsOnlyTheResult) {
    ProbeState state = Prepared("https://h:8443/x");
    state.ProbeResult = "123";
    state.RawHeaders = "HTTP/1.1 200 OK\r\n";
    state.ReceiveTimeout = std::chrono::milliseconds(5);
    ResetProbe(state);
    EXPECT_EQ(state.ProbeResult, "123");
    EXPECT_EQ(state.Scheme, "http://");
    EXPECT_EQ(state.Port, 0);
    EXPECT_TRUE(state.Path.empty() && state.Host.empty() && state.HostPath.empty() &&
                state.RawHeaders.empty());
    EXPECT_EQ(state.Secure, 0);
    EXPECT_EQ(state.ReceiveTimeout, std::chrono::milliseconds(30000));
    EXPECT_EQ(state.HttpVersion, "HTTP/1.1");
}

TEST(Type4ItemTest, CleanHostCutsToTheHostName) {
    const std::pair<std::string, std::string> cases[] = {
        {"  WWW.Example.COM  ", "www.example.com"},
        {"http://example.com/x", "example.com"},
        {"https://example.com", "example.com"},
        {"ftp://example.com", "example.com"},
        {"\\\\server\\share", "server"},
        {"host:80", "host"},
        {"host;x", "host"},
        {"user@host", "user"},
        {"host*x", "host"},
        {"host%20x", "host"},
        {"host name", "host"},
        {"/starts/with/slash", ""},
        {"http://https://double", "double"},
    };
    for (const auto& [text, host] : cases)
        EXPECT_EQ(CleanHost(text), host) << text;
}

TEST(Type4ItemTest, HeaderValueFindsWholeHeaderNames) {
    const std::string headers =
        Headers({"X-Original-Content-Length: 999", "content-length:   1234  ", "Content-Type: Text/HTML"});
    EXPECT_EQ(HeaderValue(headers, "Content-Length"), "1234");
    EXPECT_EQ(HeaderValue(headers, "CONTENT-LENGTH:"), "1234");
    EXPECT_EQ(HeaderValue(headers, "Content-Type"), "Text/HTML");
    EXPECT_EQ(HeaderValue(headers, "X-Content-Type-Options"), "");
    EXPECT_EQ(HeaderValue("HTTP/1.1 200 OK\r\nContent-Length: 5", "Content-Length"), "");  // no CR LF after
}

TEST(Type4ItemTest, TextResponses) {
    const std::pair<std::string, bool> cases[] = {
        {"Content-Type: text/html; charset=utf-8", true},
        {"Content-Type: application/xhtml+xml", true},
        {"Content-Type: application/zip", false},
        {"Content-Type: application/zip\r\nX-Content-Type-Options: NoSniff", true},
        {"X-Content-Type-Options: nosniff", true},
    };
    for (const auto& [line, text] : cases)
        EXPECT_EQ(IsTextResponse(Headers({line})), text) << line;
    EXPECT_FALSE(IsTextResponse(Headers({})));
}

TEST(Type4ItemTest, SizeTable) {
    using Kind = Type4SizeStep::Kind;
    const std::string textSized = Headers({"Content-Type: text/html", "Content-Length: 500"});
    const std::string binarySized = Headers({"Content-Type: application/zip", "Content-Length: 500"});
    const std::string textZero = Headers({"Content-Type: text/html", "Content-Length: 0"});
    const std::string textNone = Headers({"Content-Type: text/html"});
    const std::string binaryNone = Headers({"Content-Type: image/png"});
    struct Case {
        const std::string& headers;
        bool hideTextSizes;
        bool downloadText;
        Kind kind;
        std::int64_t size;
    };
    const Case cases[] = {
        {textSized, false, false, Kind::Size, 500}, {binarySized, false, true, Kind::Size, 500},
        {textSized, true, true, Kind::Size, 0},     {binarySized, true, false, Kind::Size, 500},
        {textZero, true, true, Kind::Size, 0},      {binaryNone, true, true, Kind::Size, 0},
        {textZero, false, true, Kind::Download, 0}, {textNone, false, true, Kind::Download, 0},
        {binaryNone, false, true, Kind::Size, 0},   {textNone, false, false, Kind::Size, 0},
    };
    for (const auto& c : cases) {
        Type4Options options;
        options.hideTextSizes = c.hideTextSizes;
        options.downloadText = c.downloadText;
        const Type4SizeStep step = DecideType4Size(c.headers, options);
        SCOPED_TRACE(c.headers + " wsz " + std::to_string(c.hideTextSizes) + " html " +
                     std::to_string(c.downloadText));
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.size, c.size);
    }
}

TEST(Type4ItemTest, ContentLengthIsSixtyFourBit) {
    const Type4Options options;
    const auto sizeOf = [&](const std::string& value) {
        return DecideType4Size(
            Headers({"Content-Type: application/octet-stream", "Content-Length: " + value}), options);
    };
    EXPECT_EQ(sizeOf("3221225472").size, 3221225472LL);
    EXPECT_EQ(sizeOf("2147483648").size, 2147483648LL);
    EXPECT_EQ(sizeOf("9223372036854775807").size, 9223372036854775807LL);
    EXPECT_EQ(sizeOf("9223372036854775808").kind, Type4SizeStep::Kind::Error);
    EXPECT_EQ(sizeOf("12abc").size, 12);
    EXPECT_EQ(sizeOf("abc").size, 0);
}
