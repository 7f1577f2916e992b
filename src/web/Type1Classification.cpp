/*
 * Reads raw type 1 response text by case-insensitive substring searches for success, a
 * Content-Type line and a Content-Length line, then turns that reading into a verdict.
 */
#include "web/Type1Classification.h"

#include "web/Type1Text.h"

namespace {
// From the position of a header name up to, not including, the next LF (or the end).
std::string_view LineFrom(std::string_view text, std::size_t at) {
    const auto lf = text.find('\n', at);
    // With CRLF endings the line keeps its CR, which LeadingNumber stops at like any other
    // non-digit.
    return text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
}

// The leading decimal number after the line's first ":", blanks before it passed over.
std::string LeadingNumber(std::string_view line) {
    // A line with no ':' starts past its end and gives "0".
    std::size_t i = line.find(':');
    i = i == std::string_view::npos ? line.size() : i + 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    // Leading zeros are skipped, so "007" gives "7" and "000" gives "0".
    while (i < line.size() && line[i] == '0')
        ++i;
    std::string digits;
    while (i < line.size() && IsDigit(line[i]))
        digits += line[i++];
    return digits.empty() ? "0" : digits;
}
}  // namespace

Type1Reading ReadType1Response(const std::string& response) {
    Type1Reading reading;
    // A match anywhere counts, body included.
    reading.ok = ContainsLower(response, "200 ok");
    if (const auto type = FindLower(response, "content-type:"); type != std::string::npos) {
        const std::string_view line = LineFrom(response, type);
        // "application/javascript" names "script", so it gives false.
        reading.application = ContainsLower(line, "application") && !ContainsLower(line, "script");
    }
    if (const auto length = FindLower(response, "content-length:"); length != std::string::npos)
        reading.length = LeadingNumber(LineFrom(response, length));
    return reading;
}

Type1Verdict ClassifyType1Response(const Type1Reading& reading, bool forced) {
    // Failure is checked first, so force-error mode never turns a failed response into Forced.
    if (!reading.ok)
        return Type1Verdict::Retry;
    if (forced && !reading.application)
        return Type1Verdict::Forced;
    // A header that is present gives Length even when it reads "0", and only a missing header
    // gives Zero.
    return reading.length ? Type1Verdict::Length : Type1Verdict::Zero;
}
