// The console's desktop services of the outside operations: the browser is handed only
// "http" addresses of an IPv4 host without user information, and text reaches the clipboard.
#include "CQtOutsideServices.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// Runs the address filter over a table, calling it as a static function so that no browser starts,
// then follows one services object through its lifetime. While the object lives it answers for all
// three outside interfaces; after its scope the URL opener is null again.
TEST(QtOutsideServices, OnlyDeviceWebAddressesGoToTheBrowser) {
  const struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"http://10.1.2.3:8080/setup", true},
      {"http://10.1.2.3/a%20b", true},
      {"http://10.1.2.3", true},
      {"http://evil@10.1.2.3/", false},
      {"http://10.1.2.3:80@evil.example/", false},
      {"https://10.1.2.3/", false},
      {"http://host.example/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"http://10.1.2.3 /x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CQtOutsideServices::IsDeviceWebUrl(c.url), c.opened) << c.url;
}

TEST(QtOutsideServices, InstallsItselfAndSetsTheClipboardText) {
  {
    CQtOutsideServices services;
    EXPECT_EQ(outside::GetUrlOpener(), &services);
    EXPECT_EQ(outside::GetTextClipboard(), &services);
    EXPECT_EQ(outside::GetKeptAnswerBox(), &services);
    ASSERT_TRUE(services.SetText("http://127.0.0.2/ZLM/Application/Login/Login.asp;admin;"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "http://127.0.0.2/ZLM/Application/Login/Login.asp;admin;");
    // A relative path and an absolute path to a missing file are both turned down with false.
    EXPECT_FALSE(services.OpenLocalFile("relative/WRAutoLogin.htm"));
    EXPECT_FALSE(services.OpenLocalFile("/nonexistent/WRAutoLogin.htm"));
  }
  EXPECT_EQ(outside::GetUrlOpener(), nullptr);
}

}  // namespace
