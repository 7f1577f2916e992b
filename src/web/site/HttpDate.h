#pragma once

#include <chrono>
#include <optional>
#include <string>

// An HTTP date as RFC 9110 (5.6.7) has recipients read it, in any of its three forms:
//   Sun, 06 Nov 1994 08:49:37 GMT    (IMF-fixdate, the one senders use)
//   Sunday, 06-Nov-94 08:49:37 GMT   (the obsolete RFC 850 form; a two-digit year more than 50
//                                     years ahead of now is the latest such year past)
//   Sun Nov  6 08:49:37 1994         (ANSI C's asctime() form)
// The point in time, or nullopt when the text is none of them or names no real date.
std::optional<std::chrono::system_clock::time_point> ParseHttpDate(
    const std::string& text, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// A Retry-After value (delay-seconds or an HTTP date) as a wait from now: a date past is no
// wait. nullopt when it is neither.
std::optional<std::chrono::milliseconds> RetryAfterDelay(
    const std::string& value, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
