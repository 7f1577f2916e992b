/*
 * Tests HomeFolder and DefaultWorkFolder under altered environments, with each case setting or
 * unsetting HOME inside a ScopedEnvironment.
 */
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/WorkFolder.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace {
std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}
}  // namespace

// HOME unset gave "//Documents/Calvenor/" at the root, and a HOME naming no folder had that folder
// created: both now fall back to the password database's home.
TEST(WorkFolderTest, HomeThatIsNoFolderFallsBackToThePasswordDatabase) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const std::string databaseHome = entry->pw_dir;
    std::error_code ec;
    // The expected fallback is the password database's home, so the test can only run where that
    // entry names a folder.
    if (!std::filesystem::is_directory(databaseHome, ec))
        GTEST_SKIP() << "this user's home " << databaseHome << " is no folder";

    TempDir dir;
    const std::string missing = dir.File("nonexistent");
    const std::string plainFile = dir.Write("plain", "x");
    struct Case {
        const char* what;
        std::optional<std::string> home;
    };
    // Four HOME values that name no folder: unset, empty, a path that does not exist, and a
    // regular file.
    for (const Case& c : {Case{"unset", std::nullopt}, Case{"empty", std::string()}, Case{"missing", missing},
                          Case{"a file", plainFile}}) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment env;
        if (c.home)
            env.Set("HOME", *c.home);
        else
            env.Unset("HOME");
        EXPECT_EQ(HomeFolder(), databaseHome);
        const std::string work = DefaultWorkFolder();
        // WithSlash keeps the expectation right whether pw_dir ends in "/" or not; a home of "/"
        // gives a single leading slash.
        EXPECT_EQ(work, WithSlash(databaseHome) + "Documents/Calvenor/");
        EXPECT_NE(work.rfind("//", 0), 0u);
        // The lookup must not create the folder that a missing HOME names.
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
}

TEST(WorkFolderTest, ExistingHomeIsTakenAsItStands) {
    TempDir home;
    ScopedEnvironment env;
    env.Set("HOME", home.Path());
    // The XDG variables are pinned, so the running user's own settings are kept out of the
    // expected work folder.
    env.Set("XDG_CONFIG_HOME", home.File(".config"));
    env.Unset("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(HomeFolder(), home.Path());
    EXPECT_EQ(DefaultWorkFolder(), home.Path() + "Documents/Calvenor/");
}
