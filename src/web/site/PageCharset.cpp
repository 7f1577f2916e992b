/*
 * Decides from a charset label whether a page's link bytes need turning into UTF-8, and holds one
 * iconv descriptor for the object's life. Also pulls the charset parameter out of a Content-Type
 * or <meta> content string. The constructor normalizes the label and opens no descriptor for an
 * empty or UTF-8 label. ToUtf8 returns the input bytes whenever conversion is off, needless, or
 * fails.
 */
#include "web/site/PageCharset.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

PageCharset::PageCharset(const std::string& name) {
    std::string label = Lower(name);
    // Blanks anywhere in the label are dropped, not only at its ends.
    label.erase(std::remove_if(label.begin(), label.end(), IsBlank), label.end());
    if (label.empty() || label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8")
        return;
    // The Encoding Standard reads these labels as windows-1252, as browsers do.
    if (label == "iso-8859-1" || label == "latin1" || label == "l1" || label == "us-ascii" ||
        label == "ascii")
        label = "windows-1252";
    // For a label iconv does not know, iconv_open returns (iconv_t)-1. That equals the member's
    // initial value, so Converts() is false and bytes pass through unchanged.
    m_iconv = iconv_open("UTF-8", label.c_str());
}

PageCharset::~PageCharset() {
    if (Converts())
        iconv_close(m_iconv);
}

std::string PageCharset::ToUtf8(std::string_view bytes) const {
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // A run of bytes all below 0x80 is returned without calling iconv.
    if (!Converts() || ascii)
        return std::string(bytes);
    // Resets the descriptor's shift state, which may be left over from an earlier call.
    iconv(m_iconv, nullptr, nullptr, nullptr, nullptr);
    std::string in(bytes);
    // Room for four output bytes per input byte plus slack. The second iconv call flushes any
    // final shift sequence. Any error returns the original bytes.
    std::string out(bytes.size() * 4 + 8, '\0');
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    if (iconv(m_iconv, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1) ||
        iconv(m_iconv, nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1))
        return std::string(bytes);
    out.resize(out.size() - toLeft);
    return out;
}

std::string CharsetParameter(std::string_view contentType) {
    const std::string lower = Lower(contentType);
    std::size_t at = 0;
    // Example: "text/html; Charset=\"ISO-8859-1\"" gives "iso-8859-1". In "x-charset=a" the byte
    // before the match is "-", so that match is skipped and the search goes on.
    while ((at = lower.find("charset", at)) != std::string::npos) {
        // Only a parameter: after ";" (or the start of a <meta> content) and blanks.
        std::size_t before = at;
        while (before > 0 && IsBlank(lower[before - 1]))
            --before;
        at += 7;
        if (before > 0 && lower[before - 1] != ';')
            continue;
        std::size_t value = at;
        while (value < lower.size() && IsBlank(lower[value]))
            ++value;
        if (value >= lower.size() || lower[value] != '=')
            continue;
        ++value;
        while (value < lower.size() && IsBlank(lower[value]))
            ++value;
        if (value < lower.size() && (lower[value] == '"' || lower[value] == '\'')) {
            const char quote = lower[value++];
            const std::size_t end = lower.find(quote, value);
            // A quote that is never closed takes the rest of the string as the value.
            return lower.substr(value, end == std::string::npos ? std::string::npos : end - value);
        }
        std::size_t end = value;
        while (end < lower.size() && !IsBlank(lower[end]) && lower[end] != ';')
            ++end;
        return lower.substr(value, end - value);
    }
    return {};
}
