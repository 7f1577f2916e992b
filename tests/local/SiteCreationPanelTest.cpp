/*
 * Drives the web creation panel of the real main window in its live-site mode. Each test serves
 * pages from nginx or a scripted HTTP server on the local machine, sets the panel's controls and
 * clicks Create. It then checks the saved list file, the status labels and which buttons end up
 * enabled. The fixture points the work folder into a temporary directory, shows the window on the
 * action panel the tests use, and answers the window's dialogs through a ScriptedHost. That host
 * must have used up everything queued on it by the end of each test.
 */
#include <QCheckBox>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "gui/kit/ctrl_SkinableButton.h"
#include "gui/local/WebCreationPanel.h"
#include "gui/window/FormMain.h"
#include "support/FlsText.h"
#include "support/NginxServer.h"
#include "support/PanelInput.h"
#include "support/ScriptedHost.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

namespace {
// The web creation panel's live-site way, in the real window, against servers on 127.0.0.1.
class SiteCreationPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.State().WorkFolder = dir.File("work/");
        form.show();
        form.ShowActionPanel(3);
    }
    // Every queued answer, such as a save file name, must have been taken by now.
    void TearDown() override { EXPECT_TRUE(host.Drained()); }

    WebCreationPanel& Panel() { return *form.fraWMC; }

    TempDir dir;
    ScriptedHost host;
    FormMain form{&host};
};

TEST_F(SiteCreationPanelTest, ListsTheLiveSiteToTheDepthChosenIntoTheSavedFile) {
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start()) << nginx.Error();
    nginx.WriteFile("s/index.html", "<a href=\"p.html\">p</a><a href=\"f%20g.bin\">f</a>");
    nginx.WriteFile("s/p.html", "<a href=\"q.html\">q</a>");
    nginx.WriteFile("s/q.html", "<a href=\"never.html\">n</a>");
    nginx.WriteFile("s/f g.bin", "12345");
    WebCreationPanel& p = Panel();
    // The depth box is enabled only while the live-site box is checked.
    EXPECT_FALSE(p.spnDepthWMC->isEnabled());
    p.chkSiteWMC->setChecked(true);
    EXPECT_TRUE(p.spnDepthWMC->isEnabled());
    EXPECT_FALSE(p.cmdBrowseWMC->Enabled());  // no folder is needed
    // At depth 1, q.html, linked from p.html, is still listed, but never.html, linked only from
    // q.html, is not.
    p.spnDepthWMC->setValue(1);
    p.txtInputURLWMC->setText(QString::fromStdString(nginx.Url("/s/index.html")));
    const std::string fls = dir.File("live.fls");
    // This path answers the save dialog.
    host.QueueFile(fls);
    Click(p.cmdCreateWMC);

    const std::string index = "<a href=\"p.html\">p</a><a href=\"f%20g.bin\">f</a>";
    // Four URL rows follow the site and depth marker rows. Each row gives the byte length twice,
    // so p.html counts 22 and q.html 26. The space in f g.bin stays encoded as %20.
    EXPECT_EQ(
        TempDir::Read(fls),
        Header(4) + Q({"#dovrex:site=" + nginx.Url("/s/index.html"), "#", "#"}) +
            Q({"#dovrex:depth=1", "#", "#"}) + Q({nginx.Url("/s/f%20g.bin"), "5", "5"}) +
            Q({nginx.Url("/s/index.html"), std::to_string(index.size()), std::to_string(index.size())}) +
            Q({nginx.Url("/s/p.html"), "22", "22"}) + Q({nginx.Url("/s/q.html"), "26", "26"}));
    EXPECT_EQ(Text(p.lblStatusWMC), "4 URLs, 0 errors.");
    EXPECT_EQ(Text(p.lblScannedWMC), "4/4");
    EXPECT_EQ(host.Texts("file-save").back(), "Save the FLS file that will contain URLs to scan");
    EXPECT_TRUE(p.cmdOutWMC->Enabled());
    EXPECT_TRUE(p.cmdCreateWMC->Enabled());
    EXPECT_FALSE(p.cmdStopWMC->Enabled());
}

TEST_F(SiteCreationPanelTest, StopEndsTheListingWithNothingWrittenAndABadStartIsTold) {
    ScriptedHttpServer server;
    server.Script("/robots.txt", HttpReply::Ok("text/plain", ""));
    HttpReply held = HttpReply::Ok("text/html", "<a href=x.html>x</a>");
    // The start page's reply waits behind a gate that stays shut during the run, so the crawl is
    // still busy when Stop comes.
    held.gate = "never";
    server.Script("/", held);
    WebCreationPanel& p = Panel();
    p.chkSiteWMC->setChecked(true);
    p.txtInputURLWMC->setText(QString::fromStdString(server.Url("/")));
    const std::string fls = dir.File("stopped.fls");
    host.QueueFile(fls);
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Stop is clicked once, only after the button is enabled and both robots.txt and the start
        // page have been requested.
        if (!clicked && p.cmdStopWMC->Enabled() && server.RequestLines().size() >= 2) {
            clicked = true;
            Click(p.cmdStopWMC);
        }
    });
    poll.start(10);
    Click(p.cmdCreateWMC);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(Text(p.lblStatusWMC), "Stopped.");
    EXPECT_FALSE(std::filesystem::exists(fls));
    EXPECT_FALSE(p.cmdOutWMC->Enabled());
    // Opening the gate lets the held reply end before the server is scripted again.
    server.OpenGate("never");

    server.Script("/", HttpReply::Make(404, {}));
    // A save answer is queued again for the second Create.
    host.QueueFile(fls);
    Click(p.cmdCreateWMC);
    EXPECT_EQ(Text(p.lblStatusWMC), "Error!");
    EXPECT_EQ(host.Texts("message").back(),
              "The site cannot be listed: " + server.Url("/") + ": the start page answered 404.");
    EXPECT_FALSE(std::filesystem::exists(fls));
}

// The Options box's certificate choice holds for the crawl as for the scan: nginx's TLS port
// has a self-signed certificate.
TEST_F(SiteCreationPanelTest, AnUntrustedSiteIsRefusedUnlessTheOptionsAcceptAnyCertificate) {
    NginxServer nginx;
    ASSERT_TRUE(nginx.Start()) << nginx.Error();
    nginx.WriteFile("s/index.html", "<a href=\"f.bin\">f</a>");
    nginx.WriteFile("s/f.bin", "123");
    WebCreationPanel& p = Panel();
    p.chkSiteWMC->setChecked(true);
    p.txtInputURLWMC->setText(QString::fromStdString(nginx.TlsUrl("/s/index.html")));
    const std::string fls = dir.File("tls.fls");
    host.QueueFile(fls);
    Click(p.cmdCreateWMC);
    EXPECT_EQ(Text(p.lblStatusWMC), "Error!");
    EXPECT_EQ(host.Texts("message").back(), "The site cannot be listed: " + nginx.TlsUrl("/s/index.html") +
                                                ": no answer: certificate not trusted.");
    EXPECT_FALSE(std::filesystem::exists(fls));

    // With the option set, the same crawl lists the start page and f.bin, whose size is 3 bytes.
    form.State().WebOptions.AcceptAnyCertificate = true;
    host.QueueFile(fls);
    Click(p.cmdCreateWMC);
    EXPECT_EQ(Text(p.lblStatusWMC), "2 URLs, 0 errors.");
    EXPECT_NE(TempDir::Read(fls).find(Q({nginx.TlsUrl("/s/f.bin"), "3", "3"})), std::string::npos);
}

}  // namespace
