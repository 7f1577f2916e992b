#pragma once

#include <optional>
#include <string>

// What the type 1 probe reads in a response, and what it makes of it. Every search looks anywhere
// in the text, in any letter case: "200 OK" anywhere counts as success, so redirects and other
// statuses are failures that end as "ERROR" once the row has had its tries.

struct Type1Reading {
    bool ok = false;           // "200 OK"
    bool application = false;  // a Content-Type line naming "application" and no "script"
    // The decimal size of the Content-Length line, without leading zeros ("0" for none); none
    // when there is no such line.
    std::optional<std::string> length;
};

Type1Reading ReadType1Response(const std::string& response);

enum class Type1Verdict {
    Retry,   // no success: tried again while the row has tries left, else "ERROR"
    Length,  // the size from the Content-Length line
    Zero,    // "0": no size announced
    Forced,  // "FORCED-ERROR": force-error mode and no application
};

// forced: force-error mode is on (the option, or a clipboard scan).
Type1Verdict ClassifyType1Response(const Type1Reading& reading, bool forced);
