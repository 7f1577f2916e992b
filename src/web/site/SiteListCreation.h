#pragma once

#include <memory>

#include "base/AppState.h"
#include "local/LiveSiteCreation.h"
#include "web/site/SiteCrawlTypes.h"

class SiteCrawl;

// The live-site creation of the window: the crawl, then the list written as `create --site`
// writes it.
class SiteListCreation : public LiveSiteCreation, private SiteCrawlObserver {
public:
    // options: the window's web options (their certificate choice), read at each start; may be null.
    explicit SiteListCreation(const WebScanOptions* options = nullptr);
    ~SiteListCreation() override;

    void Start(const std::string& url, int depth, const std::string& path, const RunContext& context,
               std::function<void(const Progress&)> progress,
               std::function<void(const Outcome&)> finished) override;
    void Stop() override;

private:
    void OnProgress(const SiteCrawlProgress& progress) override;
    void Finished(const SiteCrawlResult& result);

    std::unique_ptr<SiteCrawl> m_crawl;
    const WebScanOptions* m_options;
    SiteCrawlRequest m_request;
    std::string m_path;
    std::function<void(const Progress&)> m_progress;
    std::function<void(const Outcome&)> m_finished;
};
