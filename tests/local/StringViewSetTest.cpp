#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "local/StringViewSet.h"

// The set behind the new-files check: every key inserted is found, through the growth of its
// table, and nothing else is, however alike.
TEST(StringViewSet, FindsWhatWasInsertedAndNothingElse) {
    std::vector<std::string> keys;
    for (int i = 0; i < 5000; ++i)
        keys.push_back("/data/d" + std::to_string(i % 50) + "/file" + std::to_string(i) + ".dat");
    keys.push_back("");
    keys.push_back("/data/a");
    for (const std::size_t expected : {std::size_t{0}, keys.size()}) {
        SCOPED_TRACE(expected);
        StringViewSet set(expected);  // 0: grows many times on the way
        for (const std::string& key : keys)
            set.Insert(key);
        for (std::size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(set.Find(keys[i]), i) << keys[i];
        for (const std::string& absent :
             {std::string("/data/a/"), std::string("/data/"), std::string("/data/A"),
              std::string("/data/d0/file0.da"), std::string("/data/d0/file5000.dat")})
            EXPECT_FALSE(set.Contains(absent)) << absent;
    }
    StringViewSet empty;
    EXPECT_FALSE(empty.Contains(""));
    EXPECT_FALSE(empty.Contains("/data/a"));
}
