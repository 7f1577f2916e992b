/*
 * Turns probe state and link read errors into LinkFault values, and gives each fault its one
 * display text. Type4Fault reports a cause only for a failed probe and checks the causes in a
 * fixed order of precedence.
 */
#include "web/LinkFault.h"

#include "base/MaskedUrl.h"
#include "web/Type1Response.h"

LinkFault Type4Fault(const ProbeState& state) {
    // Precedence runs from an item fault to over time, untrusted, a recorded fault code, then
    // status. A row over its cap that also got 404 therefore reads as OverTime.
    if (!ProbeFailed(state))
        return {};
    if (state.ItemFault)
        return LinkReadFault(*state.ItemFault);
    if (state.OverTime)
        return {LinkFaultCode::OverTime, 0};
    if (state.Untrusted)
        return {LinkFaultCode::Untrusted, 0};
    // Only a recorded fault code carries the redirect target into the result.
    if (state.Fault != LinkFaultCode::None)
        return {state.Fault, 0, state.FaultTarget};
    if (state.Status >= 400)
        return {LinkFaultCode::HttpStatus, state.Status};
    // A size beyond 64 bits also reads "ERROR"; it came with a status below 400.
    if (state.Status != 0)
        return {};
    // A failed probe with no status and no other cause counts as no response.
    return {LinkFaultCode::NoResponse, 0};
}

LinkFault LinkReadFault(LinkReadError error) {
    switch (error) {
        case LinkReadError::Unreadable:
            return {LinkFaultCode::UnreadableUrl, 0};
        case LinkReadError::NotWebScheme:
            return {LinkFaultCode::NotWebScheme, 0};
    }
    // This is reached only for a value outside the two enumerators.
    return {LinkFaultCode::UnreadableUrl, 0};
}

std::string LinkFaultText(const LinkFault& fault) {
    switch (fault.code) {
        case LinkFaultCode::NoResponse:
            return "no response";
        case LinkFaultCode::HttpStatus:
            return "HTTP status " + std::to_string(fault.status);
        case LinkFaultCode::OverTime:
            return "over the time cap";
        case LinkFaultCode::Untrusted:
            return "certificate not trusted";
        case LinkFaultCode::TooManyRedirects:
            // With a target, the masked URL is appended, giving "too many redirects, the last to "
            // followed by that URL.
            return fault.target.empty() ? "too many redirects"
                                        : "too many redirects, the last to " + MaskedUrl(fault.target);
        case LinkFaultCode::RedirectScheme:
            return fault.target.empty() ? "redirect to a scheme not allowed"
                                        : "redirect to " + MaskedUrl(fault.target) + ", a scheme not allowed";
        case LinkFaultCode::BrokenBody:
            return "body cut short or malformed";
        case LinkFaultCode::MissingAnchor:
            return "missing anchor";
        case LinkFaultCode::ConflictingLength:
            return "conflicting Content-Length";
        case LinkFaultCode::HeadersTooLong:
            // Integer division rounds a cap that is not a multiple of 1024 down, so 65,000 bytes
            // reads "63 KiB".
            return "headers longer than " + std::to_string(Type1Response::kMaxHeaderBytes / 1024) + " KiB";
        case LinkFaultCode::UnreadableUrl:
            return "URL cannot be read";
        case LinkFaultCode::NotWebScheme:
            return "scheme is not http or https";
        case LinkFaultCode::None:
            break;
    }
    // None, and any value outside the enumerators, gives the empty string.
    return {};
}
