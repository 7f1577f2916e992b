#include "web/site/HtmlLinks.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstring>

namespace {

// The attribute that holds the link of each element that loads or names another resource.
const char* LinkAttribute(const char* element) {
    static constexpr struct {
        const char* element;
        const char* attribute;
    } kLinks[] = {{"a", "href"},     {"area", "href"},  {"link", "href"},  {"img", "src"},
                  {"script", "src"}, {"source", "src"}, {"iframe", "src"}, {"frame", "src"},
                  {"embed", "src"},  {"video", "src"},  {"audio", "src"},  {"track", "src"}};
    for (const auto& link : kLinks) {
        if (std::strcmp(link.element, element) == 0)
            return link.attribute;
    }
    return nullptr;
}

std::string Attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool HasAttribute(xmlNode* node, const char* name) {
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// Walks the tree without recursion: a page nested thousands deep must not exhaust the stack.
void Walk(xmlNode* root, HtmlLinks& out, bool& baseSeen) {
    xmlNode* node = root;
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE && node->name != nullptr) {
            const char* name = reinterpret_cast<const char*>(node->name);
            if (std::strcmp(name, "base") == 0 && !baseSeen && HasAttribute(node, "href")) {
                baseSeen = true;
                out.base = Attribute(node, "href");
            } else if (const char* attribute = LinkAttribute(name);
                       attribute && HasAttribute(node, attribute)) {
                out.links.push_back(Attribute(node, attribute));
            }
        }
        if (node->children != nullptr && node->type == XML_ELEMENT_NODE) {
            node = node->children;
            continue;
        }
        while (node != nullptr && node->next == nullptr && node != root)
            node = node->parent;
        if (node == nullptr || node == root)
            break;
        node = node->next;
    }
}

}  // namespace

HtmlLinks ExtractHtmlLinks(const std::string& html) {
    HtmlLinks out;
    if (html.empty())
        return out;
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                        HTML_PARSE_COMPACT;
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr, options);
    if (doc == nullptr)
        return out;
    bool baseSeen = false;
    if (xmlNode* root = xmlDocGetRootElement(doc))
        Walk(root, out, baseSeen);
    xmlFreeDoc(doc);
    return out;
}
