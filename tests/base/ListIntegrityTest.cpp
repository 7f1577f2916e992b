// What keeps a list trustworthy: its SHA-256 in every report.
#include <string>

#include <gtest/gtest.h>

#include "base/FileSha256.h"
#include "support/TempDir.h"

// FIPS 180-2's vectors: one block, none, and a million bytes read in many pieces.
TEST(FileSha256, MatchesTheStandardsVectors) {
    TempDir dir;
    const struct {
        std::string bytes;
        const char* sha256;
    } cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        const Result<std::string, std::string> got = FileSha256(dir.Write("f", c.bytes));
        ASSERT_TRUE(got) << got.Error();
        EXPECT_EQ(*got, c.sha256);
    }
    const Result<std::string, std::string> missing = FileSha256(dir.File("none"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Error(), "no such file or folder");
}
