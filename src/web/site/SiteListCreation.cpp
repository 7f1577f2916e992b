/*
 * Runs a site crawl started from the window and turns its end into an Outcome. Start resets the
 * request, fills in the URL, depth, certificate choice and a user agent carrying the application
 * version, then creates a SiteCrawl that reports progress to this object as its observer and ends
 * in Finished. Finished writes the list only for a completed crawl, then passes the counts or a
 * message to the finished callback.
 */
#include "web/site/SiteListCreation.h"

#include <QCoreApplication>

#include "base/MaskedUrl.h"
#include "web/site/SiteCrawl.h"
#include "web/site/SiteFls.h"
#include "web/site/SiteStartCause.h"

namespace {

// The window's message box shows a start URL with its password masked.
std::string StartProblemText(const SiteCrawlResult& result, const std::string& given) {
    // Uses the text as given, the request's startUrl, rather than the result's.
    if (result.startProblem == SiteStartProblem::NotAUrl)
        return MaskedUrl(given) + " is not an http or https URL.";
    if (result.startProblem == SiteStartProblem::None)
        return "The site cannot be listed.";
    // The command line's words, as a sentence.
    return "The site cannot be listed: " + MaskedUrl(result.startUrl) + ": " + SiteStartCause(result) + ".";
}

}  // namespace

SiteListCreation::SiteListCreation(const WebScanOptions* options) : m_options(options) {}
SiteListCreation::~SiteListCreation() = default;

void SiteListCreation::Start(const std::string& url, int depth, const std::string& path,
                             const RunContext& context, std::function<void(const Progress&)> progress,
                             std::function<void(const Outcome&)> finished) {
    // Reset so filters or a crawl choice from an earlier run do not carry over; other fields keep
    // SiteCrawlRequest's defaults, such as jobs 4 and crawl false.
    m_request = {};
    m_request.startUrl = url;
    m_request.depth = depth;
    // Without options, certificates are checked.
    m_request.measure.acceptAnyCertificate = m_options != nullptr && m_options->AcceptAnyCertificate;
    m_request.userAgent = "Dovrex/" + QCoreApplication::applicationVersion().toStdString();
    m_path = path;
    m_progress = std::move(progress);
    m_finished = std::move(finished);
    // A new crawl on each start replaces, and so destroys, the previous one; the cast chooses the
    // private observer base.
    m_crawl = std::make_unique<SiteCrawl>(static_cast<SiteCrawlObserver&>(*this), context);
    m_crawl->Start(m_request, [this](const SiteCrawlResult& result) { Finished(result); });
}

void SiteListCreation::Stop() {
    if (m_crawl)
        m_crawl->Stop();
}

void SiteListCreation::OnProgress(const SiteCrawlProgress& progress) {
    if (m_progress)
        m_progress({progress.found, progress.measured, progress.pagesRead, progress.current});
}

void SiteListCreation::Finished(const SiteCrawlResult& result) {
    Outcome outcome;
    switch (result.outcome) {
        case SiteCrawlOutcome::Done:
            // The counts are set before writing, so an Outcome whose write failed still carries
            // them.
            outcome.rows = static_cast<int>(result.rows.size());
            outcome.errors = result.errors;
            if (std::string why; !WriteSiteFls(result, m_request, m_path, why)) {
                outcome.kind = Outcome::Kind::Failed;
                outcome.message = "Cannot write " + m_path + ": " + why;
            }
            break;
        case SiteCrawlOutcome::Stopped:
            outcome.kind = Outcome::Kind::Stopped;
            break;
        case SiteCrawlOutcome::BadStart:
            outcome.kind = Outcome::Kind::Failed;
            outcome.message = StartProblemText(result, m_request.startUrl);
            break;
    }
    if (m_finished)
        m_finished(outcome);
}
