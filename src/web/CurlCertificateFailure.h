#pragma once

#include <curl/curl.h>

// Whether libcurl ended a transfer because the certificate or the host name failed verification.
bool IsCertificateFailure(CURLcode code);
