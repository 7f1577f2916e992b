#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "local/DigestIo.h"
#include "local/DigestPool.h"
#include "local/FolderHandleCache.h"
#include "support/TempDir.h"

namespace {
// What a look at the path and an open of it give: the size or fault, and the open's fault.
std::string Looks(const std::string& path) {
    std::string text;
    const Result<std::int64_t, FileFault> size = MeasureFileSize(path);
    text += size ? "size " + std::to_string(*size)
                 : "fault " + std::to_string(static_cast<int>(size.Error().code)) + "/" +
                       std::to_string(size.Error().systemError);
    const Result<int, FileFault> opened = OpenMeasured(path);
    if (opened) {
        ::close(*opened);
        text += ", opened";
    } else {
        text += ", open fault " + std::to_string(static_cast<int>(opened.Error().code)) + "/" +
                std::to_string(opened.Error().systemError);
    }
    return text;
}
}  // namespace

// A worker thread looks up files by name in the folder it holds; whatever the path, it must see
// exactly what a look at the whole path sees.
TEST(FolderHandleCacheTest, LooksByNameInAHeldFolderSeeWhatWholePathsSee) {
    TempDir dir;
    dir.Write("d/a.txt", "hello");
    dir.Write("d/empty", "");
    dir.Write("e/b.txt", "world!");
    std::filesystem::create_directories(dir.File("d/sub"));
    ::mkfifo(dir.File("d/fifo").c_str(), 0600);
    std::filesystem::create_symlink("a.txt", dir.File("d/link"));
    std::filesystem::create_symlink("gone", dir.File("d/dangling"));
    std::filesystem::create_directory_symlink(dir.File("e"), dir.File("d/to-e"));
    const std::string longName(NAME_MAX, 'n');
    std::string deep = dir.File("");
    while (deep.size() < PATH_MAX)
        deep += longName.substr(0, 200) + "/";

    const std::vector<std::string> paths{
        dir.File("d/a.txt"),      dir.File("d/empty"), dir.File("d/missing"), dir.File("d/sub"),
        dir.File("d/sub/"),       dir.File("d/fifo"),  dir.File("d/link"),    dir.File("d/dangling"),
        dir.File("d/to-e/b.txt"), dir.File("e/b.txt"), dir.File("d/a.txt/x"), dir.File("nowhere/a.txt"),
        dir.File("d/a.txt"),      deep + "f",          "relative-missing",    "",
    };
    std::vector<std::string> whole;
    for (const std::string& path : paths)
        whole.push_back(Looks(path));

    std::vector<std::string> held;
    std::thread worker([&] {
        const FolderHandleCache::Scope lookups;
        for (const std::string& path : paths)
            held.push_back(Looks(path));
    });
    worker.join();
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(held[i], whole[i]) << paths[i].substr(0, 80);
    EXPECT_EQ(whole[0], "size 5, opened");
}

// The pool's workers let the folder go with each job: one replaced between two jobs is seen anew.
TEST(FolderHandleCacheTest, APoolJobSeesTheFolderAsItIsWhenItRuns) {
    TempDir dir;
    dir.Write("d/a.txt", "hello");
    DigestPool pool(1);
    const auto look = [&] {
        std::promise<std::string> seen;
        pool.Submit([&](bool) { seen.set_value(Looks(dir.File("d/a.txt"))); });
        return seen.get_future().get();
    };
    EXPECT_EQ(look(), "size 5, opened");
    std::filesystem::rename(dir.File("d"), dir.File("old-d"));
    dir.Write("d/a.txt", "replaced!");
    EXPECT_EQ(look(), "size 9, opened");
}
