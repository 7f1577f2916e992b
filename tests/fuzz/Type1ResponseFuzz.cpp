// libFuzzer target: the type 1 response reader, which takes whatever a server sends in whatever
// pieces the socket hands over. Each input is fed once whole and once cut into pieces whose sizes
// come from the input; both readers must agree with each other and with what the bytes say (the
// kept prefix, the count, the body after the first CR LF CR LF). Any disagreement aborts.
//
// Input: byte 0 chooses the form (bit 0: a request text comes first; bits 1 to 5 all set: a
// header and a body of about a megabyte come before the fuzzed bytes, so that the end of the kept
// bytes falls among them; that form is rare, and goes to the piecewise reader in one piece,
// because it makes a run many times slower), bytes 1-4 seed the piece sizes, and the rest is the
// request (when chosen, up to its first NUL) and the answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "web/Type1Response.h"

namespace {
constexpr std::size_t kControlBytes = 5;

// The piece sizes: small ones, empty ones and now and then a large one, from a seed.
class PieceSizes {
public:
    explicit PieceSizes(std::uint32_t seed) : m_state(seed | 1u) {}
    std::size_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        switch (m_state % 8) {
            case 0:
                return 0;
            case 1:
                return 1 + m_state / 8 % 70000;
            default:
                return 1 + m_state / 8 % 7;
        }
    }

private:
    std::uint32_t m_state;
};

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// What the bytes say, computed on the whole stream at once; answered: the stream is an answer,
// not the request text.
void CheckAgainstBytes(const Type1Response& response, std::string_view stream, bool answered) {
    Check(response.Total() == stream.size());
    Check(response.Kept() == stream.substr(0, Type1Response::kKeptBytes));
    const std::size_t end = stream.find("\r\n\r\n");
    const std::optional<std::uint64_t> body = response.BodyLength();
    if (end == std::string_view::npos)
        Check(!body.has_value());
    else
        Check(body.has_value() && *body == stream.size() - end - 4);
    // Only an answer has headers, ended or too long.
    Check(response.Answered() == answered);
    Check(response.HeaderEnded() == (answered && end != std::string_view::npos));
    const std::size_t headerBytes = end == std::string_view::npos ? stream.size() : end + 4;
    Check(response.HeaderTooLong() == (answered && headerBytes > Type1Response::kMaxHeaderBytes));
}

void CheckSame(const Type1Response& a, const Type1Response& b) {
    Check(a.Total() == b.Total());
    Check(a.Kept() == b.Kept());
    Check(a.BodyLength() == b.BodyLength());
    Check(a.HeaderEnded() == b.HeaderEnded());
    Check(a.HeaderTooLong() == b.HeaderTooLong());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kControlBytes)
        return 0;
    const std::uint8_t form = data[0];
    const std::uint32_t seed =
        data[1] | data[2] << 8 | data[3] << 16 | static_cast<std::uint32_t>(data[4]) << 24;
    std::string_view rest(reinterpret_cast<const char*>(data) + kControlBytes, size - kControlBytes);

    std::string request;
    if (form & 1) {
        const std::size_t nul = rest.find('\0');
        request = rest.substr(0, nul);
        rest = nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);
    }
    std::string answer;
    const bool filler = (form & 0x3e) == 0x3e;
    if (filler) {
        answer = "HTTP/1.1 200 OK\r\n\r\n";
        answer.resize(Type1Response::kKeptBytes - seed % 4096, 'x');
    }
    answer.append(rest);

    // Before any answer, the reader holds the request text.
    Type1Response whole;
    whole.Reset(request);
    CheckAgainstBytes(whole, request, false);
    whole.Append(answer);
    CheckAgainstBytes(whole, answer, true);

    Type1Response pieces;
    pieces.Reset(request);
    PieceSizes sizes(seed);
    std::string_view left = answer;
    if (filler) {
        pieces.Append(left.substr(0, left.size() - rest.size()));
        left = rest;
    }
    do {
        const std::size_t n = std::min(sizes.Next(), left.size());
        pieces.Append(left.substr(0, n));
        left.remove_prefix(n);
    } while (!left.empty());
    CheckSame(whole, pieces);

    // A reader used again starts afresh.
    pieces.Reset(std::string(rest));
    CheckAgainstBytes(pieces, rest, false);
    return 0;
}
