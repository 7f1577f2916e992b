/*
 * Turns the start problem recorded in a crawl result into one sentence, appending the result's
 * detail text where a case has one. Redirect targets pass through MaskedUrl first, so no password
 * of a URL is shown.
 */
#include "web/site/SiteStartCause.h"

#include "base/MaskedUrl.h"

std::string SiteStartCause(const SiteCrawlResult& result) {
    switch (result.startProblem) {
        case SiteStartProblem::NoAnswer:
            return "no answer: " + result.startDetail;
        case SiteStartProblem::ErrorStatus:
            return "the start page answered " + result.startDetail;
        case SiteStartProblem::RobotsForbid:
            return "robots.txt disallows the start page";
        case SiteStartProblem::RedirectAway:
            return "the start page redirects to " + MaskedUrl(result.startDetail) + ", another site";
        case SiteStartProblem::RedirectScheme:
            return "the start page redirects to " + MaskedUrl(result.startDetail) + ", a scheme not allowed";
        case SiteStartProblem::TooManyRedirects:
            return "the start page redirects too many times, the last to " + MaskedUrl(result.startDetail);
        // NotAUrl and None have no sentence of their own and fall through to the generic text
        // below.
        case SiteStartProblem::NotAUrl:
        case SiteStartProblem::None:
            break;
    }
    return "cannot start";
}
