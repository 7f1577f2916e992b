/*
 * Stores, in the list's journal, the places where each failed row of a crawl was linked, and reads
 * them back by URL. KeepSiteErrorPlaces turns each failed SiteRow's foundOn and foundOnMore into
 * LinkPlaces and puts them under the URL's key. For a new list this goes through
 * ListJournal::Fill; otherwise it runs inside a Begin/Commit transaction that first clears the old
 * places. SiteErrorPlaces opens the same journal for reading and looks places up through the same
 * KeyOf, so writer and reader agree on the key.
 */
#include "web/site/SiteErrorPlaces.h"

#include "web/site/SiteUrl.h"

namespace {

// The canonical form when NormaliseSiteUrl gives one, else the URL unchanged, so a string it
// cannot normalise still has a key.
std::string KeyOf(const std::string& url) {
    const std::string canonical = NormaliseSiteUrl(url);
    return canonical.empty() ? url : canonical;
}

void PutPlaces(ListJournal& journal, const SiteCrawlResult& result, std::optional<JournalError>& failure) {
    for (const SiteRow& row : result.rows) {
        // Only failed rows carry places; once failure holds an error, no further put runs, so the
        // first error is the one reported.
        if (!row.failed || failure)
            continue;
        LinkPlaces places;
        for (const SiteReferrer& from : row.foundOn)
            places.places.push_back({from.url, from.line});
        places.more = row.foundOnMore;
        if (const auto put = journal.PutFoundOn(KeyOf(row.url), places); !put)
            failure = put.Error();
    }
}

}  // namespace

Result<void, JournalError> KeepSiteErrorPlaces(const std::string& flsPath, const SiteCrawlResult& result,
                                               bool afresh) {
    const std::string path = ListJournal::PathFor(flsPath);
    if (afresh)
        return ListJournal::Fill(path, [&result](ListJournal& journal, std::optional<JournalError>& failure) {
            PutPlaces(journal, result, failure);
        });
    auto opened = ListJournal::Open(path, JournalAccess::Create);
    if (!opened)
        return MakeUnexpected(opened.Error());
    ListJournal& journal = **opened;
    if (const auto begun = journal.Begin(); !begun)
        return begun;
    std::optional<JournalError> failure;
    // A failed clear is recorded; PutPlaces then puts nothing because failure is set, and the
    // transaction is rolled back below.
    if (const auto cleared = journal.ClearFoundOn(); !cleared)
        failure = cleared.Error();
    PutPlaces(journal, result, failure);
    if (failure) {
        journal.Rollback();
        return MakeUnexpected(*failure);
    }
    return journal.Commit();
}

Result<void, JournalError> SiteErrorPlaces::Open(const std::string& flsPath) {
    m_path = ListJournal::PathFor(flsPath);
    auto opened = ListJournal::Open(m_path, JournalAccess::Read);
    if (!opened)
        return MakeUnexpected(opened.Error());
    m_journal = std::move(*opened);
    return {};
}

std::optional<LinkPlaces> SiteErrorPlaces::Of(const std::string& item) {
    // Without a journal (Open not called, or it failed) every lookup gives none.
    if (!m_journal)
        return std::nullopt;
    auto found = m_journal->FoundOn(KeyOf(item));
    if (!found)
        return std::nullopt;
    return *found;
}
