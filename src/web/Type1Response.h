#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The response to one type 1 request, kept as it arrives. New bytes are appended, never the
// whole response copied again; only its first kKeptBytes are kept for the searches, while every
// byte is counted and the end of the header is found in the stream, so that the body length of
// a response of any size is exact and a server streaming gigabytes costs no memory.
class Type1Response {
public:
    static constexpr std::size_t kKeptBytes = std::size_t{1} << 20;
    // The most a header block may take. Chrome gives up on response headers past about 256 KiB
    // and curl (since 8.3) past 300 KiB, so no server that works in a browser sends more; and it
    // lies well within the kept bytes, so the searches always see a whole header block.
    static constexpr std::size_t kMaxHeaderBytes = std::size_t{256} << 10;
    static_assert(kMaxHeaderBytes < kKeptBytes);

    // A new request: until its answer begins, the buffer holds the request text, and a request
    // that fails before any answer is evaluated on that text.
    void Reset(const std::string& request);
    void Append(std::string_view bytes);

    const std::string& Kept() const { return m_kept; }
    std::uint64_t Total() const { return m_total; }
    // The bytes after the first CR LF CR LF; none when there is no such line end yet.
    std::optional<std::uint64_t> BodyLength() const;
    // Whether any answer has come (the buffer no longer holds the request).
    bool Answered() const { return m_answered; }
    // Whether the answer's header block has ended.
    bool HeaderEnded() const { return m_answered && m_headerEnd.has_value(); }
    // Whether the answer's header block has run past kMaxHeaderBytes, ended or not.
    bool HeaderTooLong() const {
        return m_answered && (m_headerEnd ? *m_headerEnd : m_total) > kMaxHeaderBytes;
    }

private:
    void Take(std::string_view bytes);

    std::string m_kept;
    std::uint64_t m_total = 0;
    std::optional<std::uint64_t> m_headerEnd;  // offset just after the first CR LF CR LF
    int m_matched = 0;                         // bytes of CR LF CR LF matched at the end so far
    bool m_answered = false;
};
