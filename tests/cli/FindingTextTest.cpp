// The texts the audit output is made of: a finding's line and a link made fit to show.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/MaskedUrl.h"
#include "local/Finding.h"

namespace {
Finding Make(FindingKind kind, std::string path, std::string oldSize, std::string newSize, std::string cause,
             bool url = false) {
    Finding finding;
    finding.kind = kind;
    finding.path = std::move(path);
    finding.oldSize = std::move(oldSize);
    finding.newSize = std::move(newSize);
    finding.cause = std::move(cause);
    finding.url = url;
    return finding;
}
}  // namespace

TEST(FindingTextTest, EachKindReadsAsItsLine) {
    const Finding size = Make(FindingKind::Changed, "/d/a.txt", "12", "14", "size");
    const Finding content = Make(FindingKind::Changed, "/d/a.txt", "12", "12", "content");
    const Finding missing = Make(FindingKind::Error, "/d/line\nbreak", "3", "ERROR", "no such file");
    const Finding link = Make(FindingKind::Error, "http://h/a\\b", "5", "ERROR", "HTTP status 404", true);
    const std::pair<Finding, std::string> cases[] = {
        {size, "changed: /d/a.txt (size 12 -> 14)"},
        {content, "changed: /d/a.txt (content, same size 12)"},
        {missing, "error: \\/d/line\\nbreak (no such file)"},
        {NewFileFinding("/d/n.txt"), "new: /d/n.txt"},
        {link, "error: http://h/a\\b (HTTP status 404)"},
    };
    for (const auto& [finding, text] : cases)
        EXPECT_EQ(FindingText(finding), text);
}

TEST(FindingTextTest, APasswordInALinkIsNeverShown) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://user:secret@host/a.zip", "https://user:***@host/a.zip"},
        {"http://user:p@ss@host:8080/x?y=1", "http://user:***@host:8080/x?y=1"},
        {"user:secret@host/a.zip", "user:***@host/a.zip"},
        {"https://user@host/a.zip", "https://user@host/a.zip"},
        {"https://host/a@b:c.zip", "https://host/a@b:c.zip"},
        {"http://host:8080/a.zip", "http://host:8080/a.zip"},
    };
    for (const auto& [url, shown] : cases)
        EXPECT_EQ(MaskedUrl(url), shown) << url;
}
