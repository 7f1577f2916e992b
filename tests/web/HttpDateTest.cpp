/*
 * Tests HTTP date parsing and Retry-After delays against the fixed clock kNow, so that two-digit
 * years and relative waits give the same numbers on any day the tests run. Seconds turns a parse
 * result into whole seconds since the epoch, or nullopt when the text is rejected.
 */
#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "web/site/HttpDate.h"

namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

// 2026-12-14 00:00:00 UTC.
const system_clock::time_point kNow{seconds(1797206400)};

std::optional<long long> Seconds(const std::string& text) {
    const auto when = ParseHttpDate(text, kNow);
    if (!when)
        return std::nullopt;
    return std::chrono::duration_cast<seconds>(when->time_since_epoch()).count();
}

// Worked at kNow in 2026: "94" would be 2094, 68 years ahead, so it reads as 1994. "77" would be
// 2077, 51 years ahead, so it reads as 1977. "27" stays 2027.
TEST(HttpDateTest, EveryFormRecipientsMustRead) {
    const struct {
        const char* text;
        std::optional<long long> seconds;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Sun Nov 16 08:49:37 1994", 784975777},
        // A two-digit year is this century's unless that lies more than 50 years ahead.
        {"Friday, 01-Jan-27 00:00:00 GMT", 1798761600},
        {"Friday, 01-Jan-77 00:00:00 GMT", 220924800},
        {"Tue, 29 Feb 2028 12:00:00 GMT", 1835438400},
        // Not HTTP dates: another zone, no such day, a one-digit day, the forms mixed, extra text.
        {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
        {"Wed, 31 Feb 2027 00:00:00 GMT", std::nullopt},
        {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06-Nov-94 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 25:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT x", std::nullopt},
        {"06 Nov 1994", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Seconds(c.text), c.seconds) << c.text;
}

TEST(HttpDateTest, RetryAfterInSecondsOrAsADate) {
    using std::chrono::milliseconds;
    // A plain number counts seconds, so 120 becomes 120000 ms.
    EXPECT_EQ(RetryAfterDelay("120", kNow), milliseconds(120000));
    EXPECT_EQ(RetryAfterDelay("0", kNow), milliseconds(0));
    // A date gives its distance from kNow: thirty seconds past midnight of kNow's own day is 30000
    // ms.
    EXPECT_EQ(RetryAfterDelay("Mon, 14 Dec 2026 00:00:30 GMT", kNow), milliseconds(30000));
    EXPECT_EQ(RetryAfterDelay("Sun Dec 13 23:00:00 2026", kNow), milliseconds(0));  // past: no wait
    EXPECT_EQ(RetryAfterDelay("1234567890", kNow), std::nullopt);                   // beyond any cap
    EXPECT_EQ(RetryAfterDelay("soon", kNow), std::nullopt);
    // Negative or non-numeric text gives nullopt, not a zero wait.
    EXPECT_EQ(RetryAfterDelay("-5", kNow), std::nullopt);
}

}  // namespace
