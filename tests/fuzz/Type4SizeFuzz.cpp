// libFuzzer target: the type 4 size decision on header blocks a server chose. Input: byte 0
// holds the two options (bit 0: download text bodies, bit 1: hide text sizes), the rest is the
// header block. The decision must follow the size table: the Content-Length's leading number,
// read here on its own, decides between a size and "ERROR" (beyond 64 bits); text
// sizes are hidden when asked; only an announced 0 of a text may be downloaded. Any breach
// aborts.
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Type4Options options;
    options.downloadText = (data[0] & 1) != 0;
    options.hideTextSizes = (data[0] & 2) != 0;
    const std::string headers(reinterpret_cast<const char*>(data) + 1, size - 1);

    const Type4SizeStep step = DecideType4Size(headers, options);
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
