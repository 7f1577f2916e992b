#pragma once

#include <string>

#include "web/Type4Probe.h"

// Why a link ended as "ERROR", where the probe knows it; the FLS and the log keep the marker
// alone, the command line names the cause.
enum class LinkFaultCode {
    None,           // no error, or none the probe can tell apart
    NoResponse,     // refused, not resolved, reset, silent past the time-outs
    HttpStatus,     // the final status was 400 or above
    OverTime,       // the row ran past its time cap
    Untrusted,      // the certificate or the host name failed verification
    UnreadableUrl,  // the row cannot be read as a URL: nothing was sent
    NotWebScheme,   // the row names a scheme other than http or https: nothing was sent
};

struct LinkFault {
    LinkFaultCode code = LinkFaultCode::None;
    long status = 0;  // for HttpStatus
};

// The cause of a type 4 probe's "ERROR" (None for any other result).
LinkFault Type4Fault(const ProbeState& state);

// The cause of a row that could not be read as a link.
LinkFault LinkReadFault(LinkReadError error);

// "no response", "HTTP status 404", "over the time cap", "certificate not trusted", "URL cannot
// be read", "scheme is not http or https"; "" for None.
std::string LinkFaultText(const LinkFault& fault);
