// The texts the audit output is made of: a finding's line and a link made fit to show.
#include <gtest/gtest.h>

#include <string>

#include "cli/Finding.h"
#include "cli/ShownUrl.h"

TEST(FindingTextTest, EachKindReadsAsItsLine) {
    Finding size;
    size.path = "/d/a.txt";
    size.oldSize = "12";
    size.newSize = "14";
    size.cause = "size";
    Finding content = size;
    content.oldSize = content.newSize = "12";
    content.cause = "content";
    Finding missing;
    missing.kind = FindingKind::Error;
    missing.path = "/d/line\nbreak";
    missing.cause = "no such file";
    Finding link;
    link.kind = FindingKind::Error;
    link.url = true;
    link.path = "http://h/a\\b";
    link.cause = "HTTP 404";
    const std::pair<Finding, std::string> cases[] = {
        {size, "changed: /d/a.txt (size 12 -> 14)"},
        {content, "changed: /d/a.txt (content, same size 12)"},
        {missing, "error: \\/d/line\\nbreak (no such file)"},
        {NewFileFinding("/d/n.txt"), "new: /d/n.txt"},
        {link, "error: http://h/a\\b (HTTP 404)"},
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
        EXPECT_EQ(ShownUrl(url), shown) << url;
}
