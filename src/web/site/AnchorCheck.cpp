/*
 * Gathers the anchors of the pages a crawl reads and the fragment links it finds, then reports the
 * links whose fragment names no anchor. PageRead and Linked may come in any order. Missing judges
 * once both have been fed, and skips targets that were never read whole.
 */
#include "web/site/AnchorCheck.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" decodes only with two hex digits after it: "a%20b" becomes "a b", while "a%2" and
        // "a%zz" are copied as written.
        if (text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2])) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool IsTop(std::string_view fragment) {
    constexpr std::string_view kTop = "top";
    // The lengths must match too, so "TOP" and "Top" match, but "topic" and "to" do not.
    return std::equal(fragment.begin(), fragment.end(), kTop.begin(), kTop.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

bool FragmentFound(const std::set<std::string>& anchors, std::string_view fragment) {
    return anchors.count(std::string(fragment)) > 0 || anchors.count(PercentDecoded(fragment)) > 0 ||
           IsTop(fragment);
}

void AnchorCheck::PageRead(const std::string& page, const std::vector<std::string>& anchors, bool complete) {
    if (!complete) {
        // Once cut, a page is never judged, even if it is also read whole; the anchors given with
        // a cut page are dropped.
        m_cut.insert(page);
        return;
    }
    m_anchors[page].insert(anchors.begin(), anchors.end());
}

void AnchorCheck::Linked(const std::string& target, std::string_view fragment, const SiteReferrer& from) {
    // An empty fragment names the top of the page.
    if (fragment.empty())
        return;
    // Keyed by target#fragment, so links to one anchor from many places share one entry, and
    // Missing reports them in the key's order.
    Link& link = m_links[target + "#" + std::string(fragment)];
    if (link.target.empty()) {
        link.target = target;
        link.fragment = std::string(fragment);
    }
    // A link repeated on one line counts once.
    if (link.places.empty() || link.places.back().url != from.url || link.places.back().line != from.line)
        link.places.push_back(from);
}

std::vector<SiteRow> AnchorCheck::Missing() const {
    std::vector<SiteRow> rows;
    for (const auto& [url, link] : m_links) {
        const auto page = m_anchors.find(link.target);
        if (page == m_anchors.end() || m_cut.count(link.target) > 0 ||
            FragmentFound(page->second, link.fragment))
            continue;
        SiteRow row;
        row.url = url;
        row.size = "ERROR";
        row.failed = true;
        row.fault = {LinkFaultCode::MissingAnchor, 0};
        // Linked drops only a repeat of the last place, so the places are sorted by page, then
        // line, and made unique here. The places kept are the first by page and line, not the
        // first found. If kSiteReferrersKept were 5, seven distinct places would give foundOnMore
        // 2.
        std::vector<SiteReferrer> places = link.places;
        std::sort(places.begin(), places.end(), [](const SiteReferrer& a, const SiteReferrer& b) {
            return a.url != b.url ? a.url < b.url : a.line < b.line;
        });
        places.erase(std::unique(places.begin(), places.end(),
                                 [](const SiteReferrer& a, const SiteReferrer& b) {
                                     return a.url == b.url && a.line == b.line;
                                 }),
                     places.end());
        const std::size_t kept = std::min(places.size(), kSiteReferrersKept);
        row.foundOnMore = static_cast<int>(places.size() - kept);
        places.resize(kept);
        row.foundOn = std::move(places);
        rows.push_back(std::move(row));
    }
    return rows;
}
