#include "web/site/HtmlLinks.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "web/site/CodePoint.h"
#include "web/site/PageCharset.h"

namespace {

// The attributes that load or name another resource, by element.
constexpr struct {
    std::string_view element;
    std::string_view attribute;
} kLinks[] = {{"a", "href"},     {"area", "href"},    {"link", "href"}, {"img", "src"},   {"script", "src"},
              {"source", "src"}, {"iframe", "src"},   {"frame", "src"}, {"embed", "src"}, {"object", "data"},
              {"video", "src"},  {"video", "poster"}, {"audio", "src"}, {"track", "src"}, {"input", "src"}};

// The attributes read at all; the others are stepped over without being kept.
constexpr std::string_view kWanted[] = {"href",    "src",        "data",    "poster", "srcset", "style",
                                        "content", "http-equiv", "charset", "id",     "name"};

// Elements whose text is no markup up to their end tag (HTML's raw text and RCDATA elements).
constexpr std::string_view kRawText[] = {"script", "style",  "textarea", "title",
                                         "xmp",    "iframe", "noembed",  "noframes"};

bool IsAsciiBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAlnum(char c) {
    return IsAlpha(c) || (c >= '0' && c <= '9');
}

template <std::size_t N>
bool OneOf(std::string_view name, const std::string_view (&names)[N]) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// An attribute's value with its character references decoded: numeric ones, and the named
// ones of HTML 4 (libxml2's table). A name given without ";" counts only where no letter, digit
// or "=" follows, as browsers read attribute values; an unknown name stays as written.
std::string DecodeReferences(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    std::size_t at = 0;
    while (at < value.size()) {
        const std::size_t amp = value.find('&', at);
        out.append(value.substr(at, amp == std::string_view::npos ? std::string_view::npos : amp - at));
        if (amp == std::string_view::npos)
            break;
        at = amp + 1;
        if (at < value.size() && value[at] == '#') {
            std::size_t digits = at + 1;
            const bool hex = digits < value.size() && Lower(value[digits]) == 'x';
            if (hex)
                ++digits;
            unsigned long code = 0;
            std::size_t end = digits;
            for (; end < value.size(); ++end) {
                const char c = Lower(value[end]);
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                if (digit < 0)
                    break;
                code = std::min<unsigned long>(code * (hex ? 16 : 10) + static_cast<unsigned long>(digit),
                                               0x110000);
            }
            if (end == digits) {
                out += '&';
                continue;
            }
            AppendCodePoint(out, static_cast<std::uint32_t>(code));
            at = end < value.size() && value[end] == ';' ? end + 1 : end;
            continue;
        }
        std::size_t end = at;
        while (end < value.size() && IsAlnum(value[end]) && end - at < 32)
            ++end;
        const bool closed = end < value.size() && value[end] == ';';
        const bool free = end >= value.size() || (!IsAlnum(value[end]) && value[end] != '=');
        const htmlEntityDesc* entity = nullptr;
        if (end > at && (closed || free)) {
            const std::string name(value.substr(at, end - at));
            entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
        }
        if (entity == nullptr) {
            out += '&';
            continue;
        }
        AppendCodePoint(out, static_cast<std::uint32_t>(entity->value));
        at = closed ? end + 1 : end;
    }
    return out;
}

// Reads a page's tags after HTML's tokenizer, leaving out everything that cannot hold a link:
// text, comments, doctypes, and the text of raw text elements (but a <style>'s, which is CSS).
// No tree is built, so markup left open costs nothing and a page costs no more than its links.
class Reader {
public:
    // charset: what a link's bytes are turned from (see PageCharset); null while looking for it.
    Reader(std::string_view html, const PageCharset* charset) : m_html(html), m_charset(charset) {}

    // The charset the page's <meta charset> or <meta http-equiv=Content-Type> names; "" if none.
    const std::string& MetaCharset() const { return m_metaCharset; }

    HtmlLinks Read() {
        const std::size_t size = m_html.size();
        std::size_t at = 0;
        while (at < size) {
            const void* found = std::memchr(m_html.data() + at, '<', size - at);
            if (found == nullptr)
                break;
            const std::size_t lt = static_cast<std::size_t>(static_cast<const char*>(found) - m_html.data());
            at = lt + 1;
            if (at >= size)
                break;
            const char next = m_html[at];
            if (next == '!') {
                if (m_html.compare(at, 3, "!--") == 0) {
                    const std::size_t close = m_html.find("-->", at + 3);
                    at = close == std::string_view::npos ? size : close + 3;
                } else {
                    at = SkipPast('>', at);
                }
            } else if (next == '?') {
                at = SkipPast('>', at);
            } else if (next == '/') {
                at = SkipPast('>', at);  // an end tag: nothing to read in it
            } else if (IsAlpha(next)) {
                at = StartTag(at);
            }
        }
        return std::move(m_out);
    }

private:
    struct Attribute {
        std::string name;
        std::string_view raw;
        bool hasReference = false;
    };

    std::size_t SkipPast(char c, std::size_t at) const {
        const std::size_t end = m_html.find(c, at);
        return end == std::string_view::npos ? m_html.size() : end + 1;
    }

    // The line of position at, counting forward from the last line asked for.
    int LineAt(std::size_t at) {
        m_line += static_cast<int>(std::count(m_html.begin() + static_cast<std::ptrdiff_t>(m_lineAt),
                                              m_html.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        m_lineAt = at;
        return m_line;
    }

    // The tag from its name at `at`; returns where reading goes on.
    std::size_t StartTag(std::size_t at) {
        const std::size_t size = m_html.size();
        std::string name;
        while (at < size && !IsAsciiBlank(m_html[at]) && m_html[at] != '/' && m_html[at] != '>')
            name += Lower(m_html[at++]);
        m_count = 0;
        while (true) {
            while (at < size && (IsAsciiBlank(m_html[at]) || m_html[at] == '/'))
                ++at;
            if (at >= size)
                return size;  // a tag the page never ends is no tag
            if (m_html[at] == '>')
                break;
            std::string attribute;
            // The first character of a name may be "=" itself.
            do {
                attribute += Lower(m_html[at++]);
            } while (at < size && !IsAsciiBlank(m_html[at]) && m_html[at] != '/' && m_html[at] != '>' &&
                     m_html[at] != '=');
            std::size_t after = at;
            while (after < size && IsAsciiBlank(m_html[after]))
                ++after;
            std::string_view value;
            if (after < size && m_html[after] == '=') {
                at = after + 1;
                while (at < size && IsAsciiBlank(m_html[at]))
                    ++at;
                if (at < size && (m_html[at] == '"' || m_html[at] == '\'')) {
                    const std::size_t close = m_html.find(m_html[at], at + 1);
                    if (close == std::string_view::npos)
                        return size;
                    value = m_html.substr(at + 1, close - at - 1);
                    at = close + 1;
                } else {
                    const std::size_t start = at;
                    while (at < size && !IsAsciiBlank(m_html[at]) && m_html[at] != '>')
                        ++at;
                    value = m_html.substr(start, at - start);
                }
            }
            Keep(std::move(attribute), value);
        }
        const int line = LineAt(at);
        ++at;  // past '>'
        Start(name, line);
        if (OneOf(name, kRawText))
            at = RawText(name, at, line);
        return at;
    }

    void Keep(std::string name, std::string_view value) {
        if (!OneOf(name, kWanted))
            return;
        for (std::size_t i = 0; i < m_count; ++i) {
            if (m_attributes[i].name == name)
                return;  // the first of a repeated attribute counts
        }
        if (m_count == m_attributes.size())
            m_attributes.emplace_back();
        Attribute& kept = m_attributes[m_count++];
        kept.name = std::move(name);
        kept.raw = value;
        kept.hasReference = value.find('&') != std::string_view::npos;
    }

    // An attribute given without a value counts as given, with the empty value. Its bytes are
    // turned from the page's charset before its references are decoded, which give UTF-8.
    std::optional<std::string> AttributeOf(std::string_view name) const {
        for (std::size_t i = 0; i < m_count; ++i) {
            const Attribute& each = m_attributes[i];
            if (each.name != name)
                continue;
            if (m_charset == nullptr || !m_charset->Converts())
                return each.hasReference ? DecodeReferences(each.raw) : std::string(each.raw);
            const std::string text = m_charset->ToUtf8(each.raw);
            return each.hasReference ? DecodeReferences(text) : text;
        }
        return std::nullopt;
    }

    // Past the end tag of a raw text element whose text begins at `at`; a <style>'s text is read
    // as CSS from the line of its tag.
    std::size_t RawText(const std::string& name, std::size_t at, int line) {
        const std::size_t size = m_html.size();
        std::size_t end = at;
        while (true) {
            end = m_html.find("</", end);
            if (end == std::string_view::npos) {
                end = size;
                break;
            }
            std::size_t i = 0;
            while (i < name.size() && end + 2 + i < size && Lower(m_html[end + 2 + i]) == name[i])
                ++i;
            const std::size_t after = end + 2 + i;
            if (i == name.size() && (after >= size || IsAsciiBlank(m_html[after]) || m_html[after] == '>' ||
                                     m_html[after] == '/'))
                break;
            end += 2;
        }
        if (name == "style")
            AddCss(m_html.substr(at, end - at), line);
        return end >= size ? size : SkipPast('>', end);
    }

    void Add(std::string url, int line) { m_out.links.push_back({std::move(url), line}); }

    void AddCss(std::string_view css, int line) {
        for (FoundLink& link : ExtractCssLinks(css, line)) {
            if (m_charset != nullptr && m_charset->Converts())
                link.url = m_charset->ToUtf8(link.url);
            m_out.links.push_back(std::move(link));
        }
    }

    void Start(const std::string& name, int line) {
        if (name == "base") {
            if (!m_baseSeen) {
                if (std::optional<std::string> href = AttributeOf("href")) {
                    m_baseSeen = true;
                    m_out.base = std::move(*href);
                }
            }
        } else if (name == "meta") {
            std::string kind = AttributeOf("http-equiv").value_or("");
            for (char& c : kind)
                c = Lower(c);
            if (kind == "refresh") {
                if (std::string url = RefreshUrl(AttributeOf("content").value_or("")); !url.empty())
                    Add(std::move(url), line);
            }
            if (m_metaCharset.empty()) {
                if (const std::optional<std::string> charset = AttributeOf("charset"))
                    m_metaCharset = *charset;
                else if (kind == "content-type")
                    m_metaCharset = CharsetParameter(AttributeOf("content").value_or(""));
            }
        }
        if (m_count == 0)
            return;
        for (const auto& link : kLinks) {
            if (link.element == name) {
                if (std::optional<std::string> value = AttributeOf(link.attribute))
                    Add(std::move(*value), line);
            }
        }
        if (name == "img" || name == "source") {
            if (std::optional<std::string> srcset = AttributeOf("srcset")) {
                for (std::string& url : SrcsetUrls(*srcset))
                    Add(std::move(url), line);
            }
        }
        if (std::optional<std::string> style = AttributeOf("style"))
            AddCss(*style, line);
        // The places a fragment can name: any element's id, and an <a>'s name.
        if (std::optional<std::string> id = AttributeOf("id"); id && !id->empty())
            m_out.anchors.push_back(std::move(*id));
        if (name == "a") {
            if (std::optional<std::string> anchor = AttributeOf("name"); anchor && !anchor->empty())
                m_out.anchors.push_back(std::move(*anchor));
        }
    }

    std::string_view m_html;
    const PageCharset* m_charset = nullptr;
    std::string m_metaCharset;
    HtmlLinks m_out;
    bool m_baseSeen = false;
    std::vector<Attribute> m_attributes;  // of the tag read, the first m_count
    std::size_t m_count = 0;
    int m_line = 1;
    std::size_t m_lineAt = 0;
};

}  // namespace

HtmlLinks ExtractHtmlLinks(const std::string& html, const std::string& headerCharset) {
    // HTML's prescan: a <meta> names the charset within the first 1024 bytes, where the header
    // names none.
    std::string name = headerCharset;
    if (name.empty()) {
        Reader prescan(std::string_view(html).substr(0, 1024), nullptr);
        prescan.Read();
        name = prescan.MetaCharset();
    }
    const PageCharset charset(name);
    return Reader(html, &charset).Read();
}

std::vector<std::string> SrcsetUrls(const std::string& srcset) {
    // HTML's srcset parsing: a URL is a run without blanks; a comma ends a candidate, except
    // inside the parentheses of a descriptor; commas at a URL's end are no part of it.
    std::vector<std::string> urls;
    std::size_t at = 0;
    const std::size_t size = srcset.size();
    while (at < size) {
        while (at < size && (IsAsciiBlank(srcset[at]) || srcset[at] == ','))
            ++at;
        if (at >= size)
            break;
        const std::size_t start = at;
        while (at < size && !IsAsciiBlank(srcset[at]))
            ++at;
        std::string url = srcset.substr(start, at - start);
        bool ended = false;
        while (!url.empty() && url.back() == ',') {
            url.pop_back();
            ended = true;
        }
        if (!url.empty())
            urls.push_back(std::move(url));
        if (ended)
            continue;
        int depth = 0;
        for (; at < size; ++at) {
            const char c = srcset[at];
            if (c == '(')
                ++depth;
            else if (c == ')' && depth > 0)
                --depth;
            else if (c == ',' && depth == 0)
                break;
        }
    }
    return urls;
}

std::string RefreshUrl(const std::string& content) {
    // HTML's refresh: a time, then ";" or "," and "url=" (optional), the URL quoted or not.
    std::size_t at = 0;
    const std::size_t size = content.size();
    while (at < size && IsAsciiBlank(content[at]))
        ++at;
    const std::size_t timeStart = at;
    while (at < size && ((content[at] >= '0' && content[at] <= '9') || content[at] == '.'))
        ++at;
    if (at == timeStart)
        return {};
    while (at < size && IsAsciiBlank(content[at]))
        ++at;
    if (at < size && (content[at] == ';' || content[at] == ','))
        ++at;
    while (at < size && IsAsciiBlank(content[at]))
        ++at;
    if (at >= size)
        return {};
    if (size - at >= 3 && Lower(content[at]) == 'u' && Lower(content[at + 1]) == 'r' &&
        Lower(content[at + 2]) == 'l') {
        std::size_t after = at + 3;
        while (after < size && IsAsciiBlank(content[after]))
            ++after;
        if (after < size && content[after] == '=') {
            at = after + 1;
            while (at < size && IsAsciiBlank(content[at]))
                ++at;
        }
    }
    std::size_t end = size;
    if (at < size && (content[at] == '"' || content[at] == '\'')) {
        const char quote = content[at++];
        const std::size_t close = content.find(quote, at);
        if (close != std::string::npos)
            end = close;
    }
    std::string url = content.substr(at, end - at);
    while (!url.empty() && IsAsciiBlank(url.back()))
        url.pop_back();
    return url;
}
