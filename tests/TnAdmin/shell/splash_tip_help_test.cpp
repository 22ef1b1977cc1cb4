/*
 * Exercises the start-up splash, the tip-of-the-day dialog and the help lookup of the console. The
 * splash gets a timer function from the test, so its display time ends when the test calls the
 * stored callback. Dialog tests register a handler through WhenShown before the call that opens
 * the dialog; the handler reads and clicks the controls, and the results are checked once that
 * call has returned. Tips and help pages are files under the fixture's folder, while the tip
 * index, the show flag and remembered message box answers go through the current user's registry
 * hive.
 */
#include "ShellTestSupport.h"

#include "CXRSplashWnd.h"
#include "TnTipOfDay.h"
#include "util/CXRRegistry.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>

#include <filesystem>
#include <fstream>

namespace {

// --- splash ---

TEST(SplashTest, BuildNumberInCyanNearTheTopAndClosedAfterTheDisplayTime) {
  RegisterConsoleStrings();
  int askedMs = 0;
  std::function<void()> fire;
  CXRSplashWnd splash(CXRSplashWnd::kStartUpBitmap, QStringLiteral("04711.00042"),
                      CXRSplashWnd::kStartUpDisplayMs, QColor(0, 255, 255),
                      [&](int ms, std::function<void()> callback) {
                        // The callback is kept instead of run, so the splash stays up for the
                        // pixel checks and no real 2500 ms have to pass.
                        askedMs = ms;
                        fire = std::move(callback);
                      });
  EXPECT_TRUE(splash.isVisible());
  EXPECT_EQ(askedMs, 2500);
  EXPECT_EQ(splash.size(), QSize(520, 316));
  const QRect textRect = splash.TextRect();
  EXPECT_EQ(textRect.top(), 5);

  const QImage image = splash.grab().toImage();
  int cyanTop = -1;
  int cyanBottom = -1;
  // Left starts at the width and right at -1, so the first matching pixel replaces both. Rows are
  // scanned downwards, so the first hit fixes the top and the last one the bottom.
  int cyanLeft = image.width();
  int cyanRight = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // A tolerance is used because smoothed glyph edges blend with the bitmap: (30, 210, 210)
      // still counts as text, (128, 255, 255) does not.
      if (c.red() < 40 && c.green() > 200 && c.blue() > 200) {
        if (cyanTop < 0) cyanTop = y;
        cyanBottom = y;
        cyanLeft = std::min(cyanLeft, x);
        cyanRight = std::max(cyanRight, x);
      }
    }
  }
  // This has to stop the test: with no cyan pixel cyanBottom stays -1 and would pass both upper
  // bounds below.
  ASSERT_GE(cyanTop, 5) << "no cyan text";
  EXPECT_LE(cyanBottom, textRect.bottom());
  EXPECT_LT(cyanBottom, 40);
  // Centred.
  EXPECT_NEAR((cyanLeft + cyanRight) / 2, image.width() / 2, 12);

  ASSERT_TRUE(fire);
  fire();
  EXPECT_FALSE(splash.isVisible());
}

// --- tip of the day ---

class TipOfDayTest : public shelltest::ShellTest {
 protected:
  // Gives three tips, with index 0 for the first: the comment line and the blank line do not
  // count, and the CRLF ending must not show up in the second tip.
  void WriteTips() {
    std::ofstream file(folder + "/TnTOD.tip");
    file << "# comment\nFirst tip\n\nSecond tip <b>not bold</b>\r\nThird tip\n";
  }
  // A failed ASSERT leaves only this helper, so the calling test would carry on with whatever
  // settings were there before.
  void SetSettings(uint32_t index, uint32_t show) {
    CXRRegistry profile;
    ASSERT_TRUE(profile.Create(RegHive::CurrentUser, app->GetProfileKey()));
    profile.WriteDword("CurrentTipOfDay", index);
    profile.WriteDword("ShowAtStartupTipOfDay", show);
  }
  std::pair<uint32_t, uint32_t> Settings() {
    CXRRegistry profile;
    profile.Connect(RegHive::CurrentUser);
    // No test stores 99, so a missing key or value shows up as 99 and cannot pass for a real 0.
    uint32_t index = 99;
    uint32_t show = 99;
    if (profile.Open(app->GetProfileKey())) {
      profile.ReadDword("CurrentTipOfDay", index, 99);
      profile.ReadDword("ShowAtStartupTipOfDay", show, 99);
    }
    return {index, show};
  }
};

TEST_F(TipOfDayTest, IndexAndShowFlagAreReadAndWrittenBack) {
  WriteTips();
  // The stored index is that of the tip shown last, and the dialog opens on the one after it. With
  // three tips, 1 opens index 2, Next wraps to 0, and 0 is written back; the later call therefore
  // opens index 1.
  SetSettings(1, 1);
  QString first;
  QString afterNext;
  bool helpVisible = true;
  shelltest::WhenShown<TnTipOfDay>([&](TnTipOfDay& dialog) {
    first = FindControl<QLabel>(&dialog, TnTipOfDay::IDC_TIP_TEXT)->text();
    helpVisible = FindControl<QWidget>(&dialog, TnTipOfDay::IDC_TIP_HELP)->isVisible();
    EXPECT_TRUE(FindControl<QCheckBox>(&dialog, TnTipOfDay::IDC_TIP_SHOW_AT_STARTUP)->isChecked());
    shelltest::Click(dialog, TnTipOfDay::IDC_TIP_NEXT);  // wraps to the first
    afterNext = FindControl<QLabel>(&dialog, TnTipOfDay::IDC_TIP_TEXT)->text();
    // The box starts checked, so this click clears it and the flag is stored as 0.
    shelltest::Click(dialog, TnTipOfDay::IDC_TIP_SHOW_AT_STARTUP);
    shelltest::Click(dialog, TnTipOfDay::IDC_TIP_CLOSE);
  });
  app->ShowTipOfDay(true);
  EXPECT_EQ(first, "Third tip");
  EXPECT_EQ(afterNext, "First tip");
  EXPECT_FALSE(helpVisible);
  EXPECT_EQ(Settings(), std::make_pair(0u, 0u));

  // Switched off: nothing at start-up, but the command still shows the next tip.
  app->ShowTipOfDay(true);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  QString shown;
  shelltest::WhenShown<TnTipOfDay>([&](TnTipOfDay& dialog) {
    shown = FindControl<QLabel>(&dialog, TnTipOfDay::IDC_TIP_TEXT)->text();
    // With QLabel's default automatic format the b tags would be rendered as bold instead of shown
    // as typed.
    EXPECT_EQ(FindControl<QLabel>(&dialog, TnTipOfDay::IDC_TIP_TEXT)->textFormat(), Qt::PlainText);
    shelltest::Click(dialog, TnTipOfDay::IDC_TIP_SHOW_AT_STARTUP);
    dialog.close();
  });
  app->ShowTipOfDay(false);
  EXPECT_EQ(shown, "Second tip <b>not bold</b>");
  EXPECT_EQ(Settings(), std::make_pair(1u, 1u));
}

TEST_F(TipOfDayTest, MissingTipFileShowsNothingAndDoesNotFail) {
  // Index 4 and flag 1 must come back untouched: without tips the index is neither advanced nor
  // reset.
  SetSettings(4, 1);
  app->ShowTipOfDay(true);
  app->ShowTipOfDay(false);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(Settings(), std::make_pair(4u, 1u));
}

TEST_F(TipOfDayTest, ShippedTipsAreReadable) {
  std::vector<std::string> tips;
  ASSERT_TRUE(TnTipOfDay::LoadTips(TIP_FILE, tips));
  EXPECT_GE(tips.size(), 12u);
  for (const std::string& tip : tips) EXPECT_FALSE(tip.empty());
}

// --- help ---

struct FakeOpener : IHelpPageOpener {
  bool OpenPage(const std::string& path) override {
    pages.push_back(path);
    return true;
  }
  std::vector<std::string> pages;
};

class HelpTest : public shelltest::ShellTest {};

TEST_F(HelpTest, RequestsOpenTheirPages) {
  FakeOpener opener;
  app->Help().SetOpener(&opener);
  const std::string help = folder + "/help/";
  std::filesystem::create_directories(help);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before WinHelp looks for it.
  std::ofstream(help + "2065.html") << "<html></html>";
  // Without a contents page help is missing: nothing opens.
  app->WinHelp(0x20000 + 2065, 1);
  app->WinHelp(0, 3);
  EXPECT_TRUE(opener.pages.empty());
  std::ofstream(help + "contents.html") << "<html></html>";
  struct Case {
    uint32_t data;
    unsigned command;
    std::string page;  // empty: nothing opens
  };
  // Command 1 accepts data strictly between 0x20000 and 0x27FFF and looks for a page named after
  // the offset: 0x20000 + 2065 gives 2065.html, while offset 77 has no file and falls back to
  // contents.html. Both limits and a bare 2065 open nothing. Command 3 asks for index.html
  // although the test never creates that file.
  const Case cases[] = {
      {0x20000 + 2065, 1, help + "2065.html"},
      {0x20000 + 77, 1, help + "contents.html"},  // no page of its own
      {0x20001, 1, help + "contents.html"},
      {0x27FFE, 1, help + "contents.html"},
      {0x20000, 1, ""},
      {0x27FFF, 1, ""},
      {2065, 1, ""},
      {0, 2, ""},
      {0, 3, help + "index.html"},
      {0, 4, help + "contents.html"},
      {0, 11, help + "contents.html"},
      {0, 5, ""},
      {0x20000 + 2065, 12, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.data << " " << c.command);
    opener.pages.clear();
    app->WinHelp(c.data, c.command);
    if (c.page.empty()) {
      EXPECT_TRUE(opener.pages.empty());
    } else {
      EXPECT_EQ(opener.pages, std::vector<std::string>{c.page});
    }
  }
  // The opener lives on this function's stack, so the application must let go of it before the
  // body ends.
  app->Help().SetOpener(nullptr);
}

TEST_F(HelpTest, MissingHelpIsToldOnceUnlessSilenced) {
  int shown = 0;
  shelltest::WhenShown(std::function<void(CAppMessageBox&)>([&](CAppMessageBox& box) {
    ++shown;
    EXPECT_EQ(FindControl<QLabel>(&box, IDC_MSGBOX_TEXT)->text().left(40),
              "Cannot load HTML Help system components.");
    // The box has to be ticked before OK, which ends the dialog. What gets stored is the answer
    // itself, IDOK, under the name read below.
    FindControl<QCheckBox>(&box, IDC_DONT_SHOW_AGAIN)->click();
    shelltest::Click(box, IDOK);
  }));
  EXPECT_FALSE(app->CheckHelpAvailable());
  EXPECT_EQ(shown, 1);
  CXRRegistry registry;
  registry.Connect(RegHive::CurrentUser);
  ASSERT_TRUE(registry.Open(app->GetMessageBoxesKey()));
  uint32_t stored = 0;
  EXPECT_TRUE(registry.ReadDword("Help Condrol", stored, 0));
  EXPECT_EQ(stored, uint32_t(IDOK));
  EXPECT_FALSE(app->CheckHelpAvailable());  // silenced: no box this time
  QApplication::processEvents();
  EXPECT_EQ(shown, 1);
  std::filesystem::create_directories(folder + "/help");
  std::ofstream(folder + "/help/contents.html") << "<html></html>";
  // Silencing affects only the message: the pages are looked up again on each call, so the result
  // turns true once contents.html exists.
  EXPECT_TRUE(app->CheckHelpAvailable());
}

TEST_F(HelpTest, ShippedPagesLinkToPagesThatExist) {
  const std::filesystem::path dir = HELP_DIR;
  ASSERT_TRUE(std::filesystem::exists(dir / "contents.html"));
  ASSERT_TRUE(std::filesystem::exists(dir / "index.html"));
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".html") continue;
    std::ifstream file(entry.path());
    const std::string html((std::istreambuf_iterator<char>(file)), {});
    for (size_t at = html.find("href=\""); at != std::string::npos;
         at = html.find("href=\"", at + 1)) {
      // The 6 skips href=" itself, so a link to a.html#x yields a.html#x and then a.html. A link
      // with only a fragment leaves an empty target, which resolves to the directory and passes. A
      // web address would be looked up as a file and fail.
      std::string target = html.substr(at + 6, html.find('"', at + 6) - at - 6);
      target = target.substr(0, target.find('#'));
      EXPECT_TRUE(std::filesystem::exists(dir / target)) << entry.path() << " -> " << target;
    }
  }
}

}  // namespace
