#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "web/site/SiteCrawlTypes.h"

// The crawl's --check-anchors: the fragments the site's pages link to, checked against the ids
// (and the names of <a> elements) of the pages the crawl read, as a browser looks for the element
// a fragment names. Only pages read whole are judged; a link to a page not read is not.
class AnchorCheck {
public:
    // A page read for links, with the anchors its elements give; complete is false for a page cut
    // at the crawl's bound, whose anchors past it are unknown.
    void PageRead(const std::string& page, const std::vector<std::string>& anchors, bool complete);
    // A link to target (canonical, without its fragment) with the fragment as the link gives it
    // (after the "#"), found at from.
    void Linked(const std::string& target, std::string_view fragment, const SiteReferrer& from);
    // One "ERROR" row for each target#fragment whose page was read and has no such anchor (cause
    // "missing anchor"), by URL, with its places: the first kSiteReferrersKept by page and line,
    // then how many more.
    std::vector<SiteRow> Missing() const;

private:
    struct Link {
        std::string target;
        std::string fragment;
        std::vector<SiteReferrer> places;
    };
    std::map<std::string, std::set<std::string>> m_anchors;  // of each page read whole
    std::set<std::string> m_cut;                             // pages read in part
    std::map<std::string, Link> m_links;                     // by target#fragment
};

// Whether a fragment names one of the anchors: as it stands, percent-decoded, or "top" (any
// letter case), which every page has.
bool FragmentFound(const std::set<std::string>& anchors, std::string_view fragment);
