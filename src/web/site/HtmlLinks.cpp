#include "web/site/HtmlLinks.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>

#include <cstring>
#include <optional>

namespace {

// The attributes that load or name another resource, by element.
constexpr struct {
    const char* element;
    const char* attribute;
} kLinks[] = {{"a", "href"},     {"area", "href"},    {"link", "href"}, {"img", "src"},   {"script", "src"},
              {"source", "src"}, {"iframe", "src"},   {"frame", "src"}, {"embed", "src"}, {"object", "data"},
              {"video", "src"},  {"video", "poster"}, {"audio", "src"}, {"track", "src"}, {"input", "src"}};

bool Is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

bool IsAsciiBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// An attribute given without a value counts as given, with the empty value.
std::optional<std::string> AttributeOf(const xmlChar** atts, const char* name) {
    if (atts == nullptr)
        return std::nullopt;
    for (const xmlChar** at = atts; at[0] != nullptr; at += 2) {
        if (Is(reinterpret_cast<const char*>(at[0]), name))
            return at[1] == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(at[1]));
    }
    return std::nullopt;
}

struct Reader {
    htmlParserCtxtPtr context = nullptr;
    HtmlLinks out;
    bool baseSeen = false;
    bool inStyle = false;
    int styleLine = 0;
    std::string styleText;

    // The line the parser stands on: the end of the start tag it has just read.
    int Line() const { return xmlSAX2GetLineNumber(context); }

    void Add(std::string url, int line) { out.links.push_back({std::move(url), line}); }

    void AddCss(std::string_view css, int line) {
        for (FoundLink& link : ExtractCssLinks(css, line))
            out.links.push_back(std::move(link));
    }

    void Start(const char* name, const xmlChar** atts) {
        const int line = Line();
        if (Is(name, "base")) {
            if (!baseSeen) {
                if (std::optional<std::string> href = AttributeOf(atts, "href")) {
                    baseSeen = true;
                    out.base = std::move(*href);
                }
            }
        } else if (Is(name, "meta")) {
            const std::optional<std::string> equiv = AttributeOf(atts, "http-equiv");
            std::string kind = equiv.value_or("");
            for (char& c : kind)
                c = Lower(c);
            if (kind == "refresh") {
                if (std::string url = RefreshUrl(AttributeOf(atts, "content").value_or("")); !url.empty())
                    Add(std::move(url), line);
            }
        } else if (Is(name, "style")) {
            inStyle = true;
            styleLine = line;
            styleText.clear();
        }
        for (const auto& link : kLinks) {
            if (Is(link.element, name)) {
                if (std::optional<std::string> value = AttributeOf(atts, link.attribute))
                    Add(std::move(*value), line);
            }
        }
        if (Is(name, "img") || Is(name, "source")) {
            if (std::optional<std::string> srcset = AttributeOf(atts, "srcset")) {
                for (std::string& url : SrcsetUrls(*srcset))
                    Add(std::move(url), line);
            }
        }
        if (std::optional<std::string> style = AttributeOf(atts, "style"))
            AddCss(*style, line);
        if (std::optional<std::string> id = AttributeOf(atts, "id"); id && !id->empty())
            out.anchors.push_back(std::move(*id));
        if (Is(name, "a")) {
            if (std::optional<std::string> anchor = AttributeOf(atts, "name"); anchor && !anchor->empty())
                out.anchors.push_back(std::move(*anchor));
        }
    }

    void End(const char* name) {
        if (inStyle && Is(name, "style")) {
            inStyle = false;
            AddCss(styleText, styleLine);
            styleText.clear();
        }
    }

    static Reader& Of(void* context) {
        return *static_cast<Reader*>(static_cast<htmlParserCtxtPtr>(context)->_private);
    }
    static void OnStart(void* context, const xmlChar* name, const xmlChar** atts) {
        Of(context).Start(reinterpret_cast<const char*>(name), atts);
    }
    static void OnEnd(void* context, const xmlChar* name) {
        Of(context).End(reinterpret_cast<const char*>(name));
    }
    static void OnText(void* context, const xmlChar* text, int length) {
        Reader& reader = Of(context);
        if (reader.inStyle)
            reader.styleText.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    }
};

}  // namespace

HtmlLinks ExtractHtmlLinks(const std::string& html) {
    Reader reader;
    if (html.empty())
        return reader.out;
    htmlParserCtxtPtr context = htmlCreateMemoryParserCtxt(html.data(), static_cast<int>(html.size()));
    if (context == nullptr)
        return reader.out;
    reader.context = context;
    // Read as UTF-8 until the page declares otherwise, as libxml2's own readers do; a byte that
    // is no UTF-8 turns the parser to Latin-1.
    context->charset = XML_CHAR_ENCODING_UTF8;
    context->_private = &reader;
    htmlCtxtUseOptions(context,
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    // The parser's own handlers stay for the document's start and its errors; the elements come
    // here and nothing else is kept.
    htmlSAXHandler* sax = context->sax;
    sax->startElement = &Reader::OnStart;
    sax->endElement = &Reader::OnEnd;
    sax->characters = &Reader::OnText;
    sax->cdataBlock = &Reader::OnText;  // the text of <style> and <script>
    sax->ignorableWhitespace = nullptr;
    sax->comment = nullptr;
    sax->processingInstruction = nullptr;
    sax->reference = nullptr;
    htmlParseDocument(context);
    if (reader.inStyle)
        reader.AddCss(reader.styleText, reader.styleLine);  // a <style> the page never closed
    if (context->myDoc != nullptr)
        xmlFreeDoc(context->myDoc);
    context->myDoc = nullptr;
    htmlFreeParserCtxt(context);
    return reader.out;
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
