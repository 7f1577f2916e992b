#include <gtest/gtest.h>

#include <QDir>
#include <QUrl>

#include "gui/window/DocPages.h"
#include "support/TempDir.h"

namespace {
QString Q(const std::string& path) {
    return QString::fromStdString(path);
}

// The local file a URL names, as the desktop's opener reads it.
std::string FileOf(const std::string& url) {
    return QUrl(QString::fromStdString(url)).toLocalFile().toStdString();
}
}  // namespace

TEST(DocPagesTest, FindsThePageInTheNearestDocFolderAboveTheProgram) {
    TempDir dir;
    const std::string installed = dir.Write("usr/share/doc/dovrex/user-guide.html", "<html>");
    const std::string built = dir.Write("build/share/doc/dovrex/user-guide.html", "<html>");
    const std::string nested = dir.Write("build/sub/share/doc/dovrex/user-guide.html", "<html>");
    QDir().mkpath(Q(dir.File("usr/bin")));
    QDir().mkpath(Q(dir.File("build/tests/shell")));
    QDir().mkpath(Q(dir.File("build/sub/bin")));

    struct Case {
        const char* programFolder;
        std::string page;
    } cases[] = {
        {"usr/bin", installed},              // installed: bin/ beside share/
        {"build/src", built},                // the window in the build folder
        {"build/tests/shell", built},        // a test binary, further down
        {"build/sub/bin", nested},           // the nearer folder wins over build/share
        {"build/sub/bin/../../src", built},  // ".." is taken by name
    };
    for (const Case& c : cases) {
        QDir().mkpath(Q(dir.File(c.programFolder)));
        const std::string url = DocPageUrl(Q(dir.File(c.programFolder)), "user-guide.html");
        EXPECT_TRUE(url.starts_with("file:///")) << c.programFolder << ": " << url;
        EXPECT_EQ(FileOf(url), c.page) << c.programFolder;
    }
}

TEST(DocPagesTest, GivesNothingWhenNoFolderAboveHasThePage) {
    TempDir dir;
    dir.Write("usr/share/doc/dovrex/user-guide.html", "<html>");
    QDir().mkpath(Q(dir.File("usr/share/doc/dovrex/dovrex-cli.html")));  // a folder is no page
    QDir().mkpath(Q(dir.File("usr/bin")));
    EXPECT_EQ(DocPageUrl(Q(dir.File("usr/bin")), "dovrex-cli.html"), "");
    EXPECT_EQ(DocPageUrl(Q(dir.File("usr/bin")), "missing.html"), "");
    // A page beside the program, not in share/doc/dovrex, is not one of ours.
    dir.Write("opt/bin/user-guide.html", "<html>");
    EXPECT_EQ(DocPageUrl(Q(dir.File("opt/bin")), "user-guide.html"), "");
}

TEST(DocPagesTest, UrlOfAPathWithBlanksAndNonAsciiNamesTheSameFile) {
    TempDir dir;
    const std::string page = dir.Write("My Apps/Døvrex #1/share/doc/dovrex/dovrex-cli.html", "<html>");
    QDir().mkpath(Q(dir.File("My Apps/Døvrex #1/bin")));
    const std::string url = DocPageUrl(Q(dir.File("My Apps/Døvrex #1/bin")), "dovrex-cli.html");
    EXPECT_EQ(url.find_first_of(" #\xC3"), std::string::npos) << url;
    EXPECT_EQ(FileOf(url), page);
}
