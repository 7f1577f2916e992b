#pragma once

#include <string>

#include "web/LinkFaultCode.h"
#include "web/Type4Probe.h"

struct LinkFault {
    LinkFaultCode code = LinkFaultCode::None;
    long status = 0;       // for HttpStatus
    std::string target{};  // for TooManyRedirects and RedirectScheme: where the redirect led
    bool operator==(const LinkFault&) const = default;
};

// The cause of a type 4 probe's "ERROR" (None for any other result).
LinkFault Type4Fault(const ProbeState& state);

// The cause of a row that could not be read as a link.
LinkFault LinkReadFault(LinkReadError error);

// "no response", "HTTP status 404", "over the time cap", "certificate not trusted", "URL cannot
// be read", "too many redirects, the last to URL", "redirect to URL, a scheme not allowed", ...;
// "" for None. The one text of each cause, for standard error, JSON and the window alike.
std::string LinkFaultText(const LinkFault& fault);
