#pragma once

// Why a link ended as "ERROR", where the probe knows it; the FLS and the log keep the marker
// alone, the command line names the cause.
enum class LinkFaultCode {
    None,               // no error, or none the probe can tell apart
    NoResponse,         // refused, not resolved, reset, silent past the time-outs
    HttpStatus,         // the final status was 400 or above
    OverTime,           // the row ran past its time cap
    Untrusted,          // the certificate or the host name failed verification
    TooManyRedirects,   // more redirects than a probe follows
    RedirectScheme,     // a redirect to anything but http or https
    BrokenBody,         // a body to be counted broke off or was framed wrongly
    MissingAnchor,      // a page of the site has no element the link's fragment names
    ConflictingLength,  // Content-Length headers (or a list) with different values
    HeadersTooLong,     // the header block ran past its cap
    UnreadableUrl,      // the row cannot be read as a URL: nothing was sent
    NotWebScheme,       // the row names a scheme other than http or https: nothing was sent
};
