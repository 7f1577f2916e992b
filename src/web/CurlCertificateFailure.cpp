/*
 * Sorts libcurl result codes into certificate or host verification failures and all others.
 */
#include "web/CurlCertificateFailure.h"

bool IsCertificateFailure(CURLcode code) {
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:  // also an unknown authority (CURLE_SSL_CACERT)
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return true;
        // Any other code, success included, is not a certificate failure.
        default:
            return false;
    }
}
