// libFuzzer target: the type 4 size decision on header blocks a server chose. Input: byte 0
// holds the two options (bit 0: download text bodies, bit 1: hide text sizes), the rest is the
// header block. The decision must follow the size table: Content-Length values that differ
// (several lines, or a comma list) are "ERROR"; else the Content-Length's leading number,
// read here on its own, decides between a size and "ERROR" (beyond 64 bits); text
// sizes are hidden when asked; only an announced 0 of a text may be downloaded. Any breach
// aborts.
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "web/Type4Probe.h"

namespace {
void Check(bool condition) {
    if (!condition)
        std::abort();
}

// The leading number of a header value: an optional sign, then decimal digits; nullopt when its
// magnitude does not fit in 64 signed bits.
std::optional<std::int64_t> LeadingNumber(const std::string& text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        i = 1;
    std::size_t end = i;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    if (end == i)
        return 0;
    std::int64_t magnitude = 0;
    const auto [stop, error] = std::from_chars(text.data() + i, text.data() + end, magnitude);
    if (error == std::errc::result_out_of_range)
        return std::nullopt;
    Check(error == std::errc{} && stop == text.data() + end);
    return negative ? -magnitude : magnitude;
}
// The distinct non-empty Content-Length values of every CR LF line and comma list element.
std::set<std::string> ContentLengthValues(const std::string& headers) {
    std::set<std::string> values;
    std::size_t start = 0;
    while (start <= headers.size()) {
        std::size_t end = headers.find("\r\n", start);
        if (end == std::string::npos)
            end = headers.size();
        std::string line = headers.substr(start, end - start);
        start = end + 2;
        std::string name = line.substr(0, 15);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "content-length:")
            continue;
        line += ',';
        std::string value;
        for (std::size_t i = 15; i < line.size(); ++i) {
            if (line[i] != ',') {
                value += line[i];
                continue;
            }
            const auto first = value.find_first_not_of(" \t");
            if (first != std::string::npos)
                values.insert(value.substr(first, value.find_last_not_of(" \t") - first + 1));
            value.clear();
        }
    }
    return values;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Type4Options options;
    options.downloadText = (data[0] & 1) != 0;
    options.hideTextSizes = (data[0] & 2) != 0;
    const std::string headers(reinterpret_cast<const char*>(data) + 1, size - 1);

    const Type4SizeStep step = DecideType4Size(headers, options);
    const bool conflicting = ContentLengthValues(headers).size() > 1;
    Check(ConflictingContentLengths(headers) == conflicting);
    if (conflicting) {
        Check(step.kind == Type4SizeStep::Kind::Error && step.fault == LinkFaultCode::ConflictingLength);
        return 0;
    }
    Check(step.fault == LinkFaultCode::None);
    const std::optional<std::int64_t> length = LeadingNumber(HeaderValue(headers, "Content-Length"));
    if (!length) {
        Check(step.kind == Type4SizeStep::Kind::Error);
        return 0;
    }
    const bool text = IsTextResponse(headers);
    Check(step.kind != Type4SizeStep::Kind::Error);
    if (step.kind == Type4SizeStep::Kind::Download) {
        Check(*length == 0 && text && options.downloadText && !options.hideTextSizes);
        Check(step.size == 0);
    } else if (options.hideTextSizes && text) {
        Check(step.size == 0);
    } else {
        Check(step.size == *length);
        Check(!(*length == 0 && text && options.downloadText));
    }
    return 0;
}
