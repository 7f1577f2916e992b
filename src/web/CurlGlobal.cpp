#include "web/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

void EnsureCurlGlobalInit() {
    // Never cleaned up: handles may live until the process ends, and the OS frees the rest.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
