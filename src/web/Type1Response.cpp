/*
 * Holds a request's text, then its answer: the first Append drops the request, and Take keeps the
 * first kKeptBytes while counting every byte and finding the header end across chunks.
 */
#include "web/Type1Response.h"

#include <algorithm>

void Type1Response::Reset(const std::string& request) {
    m_kept.clear();
    m_total = 0;
    m_headerEnd.reset();
    m_matched = 0;
    m_answered = false;
    Take(request);
}

void Type1Response::Append(std::string_view bytes) {
    if (!m_answered) {
        m_answered = true;
        m_kept.clear();
        m_total = 0;
        m_headerEnd.reset();
        m_matched = 0;
    }
    Take(bytes);
}

void Type1Response::Take(std::string_view bytes) {
    if (m_kept.size() < kKeptBytes)
        m_kept.append(bytes.substr(0, kKeptBytes - m_kept.size()));
    if (!m_headerEnd) {
        static constexpr char kEnd[] = "\r\n\r\n";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            // The partial match survives between chunks, so "\r\n" then "\r\n" still ends the
            // header; a CR that breaks it restarts the match at 1.
            m_matched = c == kEnd[m_matched] ? m_matched + 1 : (c == '\r' ? 1 : 0);
            if (m_matched == 4) {
                m_headerEnd = m_total + i + 1;
                break;
            }
        }
    }
    m_total += bytes.size();
}

std::optional<std::uint64_t> Type1Response::BodyLength() const {
    if (!m_headerEnd)
        return std::nullopt;
    return m_total - *m_headerEnd;
}
