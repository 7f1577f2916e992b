#pragma once

#include <string>

#include "cli/CommandArgs.h"
#include "cli/RepeatedOptions.h"
#include "web/site/SiteCrawlTypes.h"

// What create --site and new --site share: the crawl run in this program's event loop with a
// progress line and its warnings on standard error, and the texts of its outcomes.

// Sets the request's numbers from --depth, --max-urls, --jobs and --delay where given; returns
// why one is not valid, empty otherwise.
// --include-url and --exclude-url, as many as given, added to the request's; why one is refused.
std::string SiteUrlPatternOptions(const RepeatedOptions& options, SiteCrawlRequest& request);

std::string SiteNumberOptions(const CommandArgs& args, SiteCrawlRequest& request);

// Runs the crawl to its end; SIGINT, SIGTERM and SIGHUP stop it. Warnings go to standard error
// after name ("dovrex-cli create: ").
SiteCrawlResult RunSiteCrawl(const SiteCrawlRequest& request, const char* name);

// Whether the arguments ask for the help: "--site --help" does, it names no site "--help".
bool AsksSiteHelp(const CommandArgs& args);

// Why the crawl ended without a list, in one line; empty when it has one.
std::string SiteCrawlFailure(const SiteCrawlResult& result, const SiteCrawlRequest& request);

// Why the crawl could not begin, in one line.
std::string SiteStartProblemText(const SiteCrawlResult& result, const std::string& given);

// Why a row is "ERROR": "HTTP status 404", "no response", "certificate not trusted", ...
std::string SiteRowCause(const SiteRow& row);

// The user agent of the crawl's requests: Dovrex/VERSION, with "(+URL)" of the user's guide
// when the build names one.
std::string SiteUserAgent();
