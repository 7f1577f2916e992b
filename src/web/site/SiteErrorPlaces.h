#pragma once

#include <memory>
#include <optional>
#include <string>

#include "fls/ListJournal.h"
#include "web/site/SiteCrawlTypes.h"

// Where the links of a site list that ended as "ERROR" were found, kept in the list's journal so
// that a later scan of the list names the pages too. Keyed by the link's canonical form, so a row
// written in another spelling of the same URL finds its places.

// Keeps the places of every failed row of the crawl in the journal beside flsPath, in one
// transaction. afresh: the list was just made, the journal is made anew (one left by an earlier
// list is emptied); else the places a crawl before kept are replaced, the rest of the journal
// kept (made when missing).
Result<void, JournalError> KeepSiteErrorPlaces(const std::string& flsPath, const SiteCrawlResult& result,
                                               bool afresh);

// The places kept for a list, read from its journal.
class SiteErrorPlaces {
public:
    // Reads the journal beside flsPath; Missing when there is none.
    Result<void, JournalError> Open(const std::string& flsPath);
    const std::string& Path() const { return m_path; }
    // The places kept for the item (a URL as the list holds it); none when none are kept or they
    // cannot be read: the scan's findings stand without them.
    std::optional<LinkPlaces> Of(const std::string& item);

private:
    std::unique_ptr<ListJournal> m_journal;
    std::string m_path;
};
