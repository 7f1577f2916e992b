#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

// Turns the bytes of a page's links into UTF-8 from the charset the page declares. A page that
// declares none, or UTF-8, keeps its bytes: UTF-8 where they are valid, and otherwise the bytes
// as they stand, which a URL then carries percent-encoded unchanged. A link the declared charset
// cannot read keeps its bytes too.
class PageCharset {
public:
    // name: a charset label as a Content-Type or a <meta> gives it, in any letter case; "" for none.
    explicit PageCharset(const std::string& name);
    ~PageCharset();
    PageCharset(const PageCharset&) = delete;
    PageCharset& operator=(const PageCharset&) = delete;

    // Whether links are turned at all (a charset other than UTF-8 that iconv knows).
    bool Converts() const { return m_iconv != reinterpret_cast<iconv_t>(-1); }
    std::string ToUtf8(std::string_view bytes) const;

private:
    iconv_t m_iconv = reinterpret_cast<iconv_t>(-1);
};

// The value of a charset parameter of a Content-Type ("text/html; charset=ISO-8859-1"), lower
// case and unquoted; "" without one.
std::string CharsetParameter(std::string_view contentType);
