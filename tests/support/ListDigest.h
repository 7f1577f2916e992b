#pragma once

#include <string>

#include "base/FileSha256.h"

// The line a scan's text summary ends with: the list's SHA-256 as it stands now, in the form
// `sha256sum --tag` writes (the path as given, which the tests keep free of characters to escape).
inline std::string DigestLine(const std::string& fls) {
    const Result<std::string, std::string> sha256 = FileSha256(fls);
    return "SHA256 (" + fls + ") = " + (sha256 ? *sha256 : "(unreadable: " + sha256.Error() + ")") + "\n";
}
