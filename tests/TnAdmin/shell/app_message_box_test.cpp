/*
 * Checks the console's message box through real boxes shown on the event loop: buttons, icon,
 * default button, title, text, help, and answers kept in the registry. Showing a box blocks the
 * caller, so each test first arms WhenShown with an action and then makes the call; the action
 * runs inside the box's own event loop, reads what it needs and clicks a button so that the call
 * can return. Inspect and RunBox do this for whole tables of styles, while StoredAnswerTest adds
 * helpers that read back what a box wrote. Both fixtures rest on ShellTest, which clears the
 * profile key before each test, so no kept answer leaks from one test into the next.
 */
#include "ShellTestSupport.h"

#include "CConsoleUserInteraction.h"
#include "util/CXRRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace {

using shelltest::Click;
using shelltest::WhenShown;

// Plain values copied out of a box while it is up, so the checks can run after the blocked call
// has returned. An id of 0 means that no button was default or had the focus. Inspect leaves the
// two stayedAfter flags false; only RunBox sets them.
struct Seen {
  std::vector<int> buttons;  // left to right
  std::vector<QString> captions;
  QString title;
  unsigned icon = 0;
  int defaultId = 0;
  int focusId = 0;
  bool hasCheckBox = false;
  bool stayedAfterEscape = false;
  bool stayedAfterClose = false;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
};

// Reads the box through its child widgets and their dynamic properties "controlId" and "iconKind".
// It must run while the box is visible and laid out, because the button order comes from
// positions.
Seen Inspect(CAppMessageBox& box) {
  Seen seen;
  const QList<QPushButton*> found = box.findChildren<QPushButton*>();
  std::vector<QPushButton*> buttons(found.begin(), found.end());
  // findChildren follows the object tree, not the screen, so the buttons are sorted by x to get
  // the order a user sees.
  std::sort(buttons.begin(), buttons.end(),
            [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
  for (QPushButton* button : buttons) {
    const int id = button->property("controlId").toInt();
    seen.buttons.push_back(id);
    seen.captions.push_back(button->text());
    if (button->isDefault()) seen.defaultId = id;
    // focusWidget() of the box names the child that has, or would get, the focus, so this does not
    // depend on the window being active.
    if (box.focusWidget() == button) seen.focusId = id;
  }
  seen.title = box.windowTitle();
  // Without an icon label the value stays 0, which is how the case table writes "no icon".
  if (auto* icon = FindControl<QLabel>(&box, IDC_MSGBOX_ICON))
    seen.icon = icon->property("iconKind").toUInt();
  seen.hasCheckBox = FindControl<QCheckBox>(&box, IDC_DONT_SHOW_AGAIN) != nullptr;
  if (auto* text = FindControl<QLabel>(&box, IDC_MSGBOX_TEXT)) {
    seen.text = text->text();
    seen.format = text->textFormat();
  }
  return seen;
}

// Button means that neither Escape nor Close is tried first.
enum class End { Escape, Close, Button };

// Shows a box, inspects it and ends it: by Escape, by Close, or (when those are refused) by
// the first button. Returns what was seen and the answer.
std::pair<Seen, int> RunBox(unsigned style, End end, const std::string& text = "Text",
                            const char* path = nullptr) {
  Seen seen;
  // Armed before the call below, which does not return until the box has ended. The explicit
  // std::function is needed for WhenShown to deduce the dialog type; a bare lambda would not match
  // its parameter.
  WhenShown(std::function<void(CAppMessageBox&)>([&seen, end](CAppMessageBox& box) {
    seen = Inspect(box);
    if (end == End::Escape) {
      QTest::keyClick(&box, Qt::Key_Escape);
      seen.stayedAfterEscape = box.isVisible();
      // Close is tried even after Escape. If Escape has already ended the box, it stays hidden and
      // stayedAfterClose is false as well.
      box.close();
      seen.stayedAfterClose = box.isVisible();
    } else if (end == End::Close) {
      box.close();
      seen.stayedAfterClose = box.isVisible();
    }
    // A box that refused Escape and Close would block the call below for good, so the leftmost
    // button ends it. The style must therefore give at least one button.
    if (box.isVisible()) Click(box, seen.buttons.front());
  }));
  const int answer = AppMessageBoxCore(text, style, 0, path, RegHive::CurrentUser, 0);
  return {seen, answer};
}

class AppMessageBoxTest : public shelltest::ShellTest {};

// One style and what its box must show. An icon of 0 stands for no icon, and defaultId is also the
// button expected to hold the focus.
struct BoxCase {
  unsigned style;
  std::vector<int> buttons;
  unsigned icon;
  int defaultId;
  int escape;  // the answer of Escape and Close; 0: they leave the box up
};

// Indexed by button id, so 6 gives "&Yes" and 10 gives "Y&es To All". Ids 0 and 8 belong to no
// button in the cases and are left empty.
const QString kCaption[] = {{},     "OK",  "Cancel", "&Abort", "&Retry",      "&Ignore",
                            "&Yes", "&No", {},       "&Help",  "Y&es To All", "N&o To All"};

TEST_F(AppMessageBoxTest, TypesIconsDefaultButtonsHelpEscapeAndClose) {
  // The default button is counted from the left, and a number past the last button falls back to
  // the first: Yes, No, Cancel with MB_DEFBUTTON4 has only three buttons, so 6 is default. Help
  // counts as a button too: Yes, No, Help with MB_DEFBUTTON3 makes 9 the default. Escape and Close
  // answer Cancel when there is one, and OK when that is the only answer; otherwise they are
  // refused.
  const BoxCase cases[] = {
      {MB_OK, {1}, MB_ICONEXCLAMATION, 1, 1},
      {MB_OKCANCEL | MB_DEFBUTTON2, {1, 2}, MB_ICONEXCLAMATION, 2, 2},
      {MB_OKCANCEL | MB_ICONASTERISK, {1, 2}, MB_ICONASTERISK, 1, 2},
      {MB_ABORTRETRYIGNORE, {3, 4, 5}, 0, 3, 0},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {3, 4, 5}, 0, 5, 0},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {6, 7, 2}, MB_ICONEXCLAMATION, 2, 2},
      {MB_YESNOCANCEL | MB_DEFBUTTON4, {6, 7, 2}, MB_ICONEXCLAMATION, 6, 2},
      {MB_YESNO, {6, 7}, MB_ICONEXCLAMATION, 6, 0},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {6, 7}, MB_ICONQUESTION, 7, 0},
      {MB_RETRYCANCEL | MB_ICONHAND, {4, 2}, MB_ICONHAND, 4, 2},
      {MB_YESTOALLNO, {6, 10, 7, 11}, 0, 6, 0},
      {MB_YESTOALLNO | MB_DEFBUTTON4, {6, 10, 7, 11}, 0, 11, 0},
      {MB_YESTOALLNOCANCEL | MB_DEFBUTTON2, {6, 10, 7, 11, 2}, 0, 10, 2},
      // Five buttons already: no Help.
      {MB_YESTOALLNOCANCEL | MB_HELP, {6, 10, 7, 11, 2}, 0, 6, 2},
      {MB_OK | MB_HELP, {1, 9}, MB_ICONEXCLAMATION, 1, 1},
      {MB_YESNO | MB_HELP | MB_DEFBUTTON3, {6, 7, 9}, MB_ICONEXCLAMATION, 9, 0},
      {MB_RETRYCANCEL | MB_HELP, {4, 2, 9}, 0, 4, 2},
      // Icon bits that name no icon show none, and no exclamation is added.
      {MB_OK | 0x50, {1}, 0, 1, 1},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style);
    // A box can end only once, so each style is shown anew for each way of ending it.
    for (End end : {End::Escape, End::Close}) {
      auto [seen, answer] = RunBox(c.style, end);
      EXPECT_EQ(seen.buttons, c.buttons);
      // Bounded by both sizes, because a failed EXPECT_EQ above does not stop the test.
      for (size_t i = 0; i < seen.buttons.size() && i < seen.captions.size(); ++i)
        EXPECT_EQ(seen.captions[i], kCaption[seen.buttons[i]]);
      EXPECT_EQ(seen.title, "Tolvan ZLM Zudozerovozoz");
      EXPECT_EQ(seen.icon, c.icon);
      EXPECT_EQ(seen.defaultId, c.defaultId);
      EXPECT_EQ(seen.focusId, c.defaultId);
      EXPECT_FALSE(seen.hasCheckBox);
      if (c.escape != 0) {
        EXPECT_EQ(answer, c.escape);
        if (end == End::Escape) EXPECT_FALSE(seen.stayedAfterEscape);
        EXPECT_FALSE(seen.stayedAfterClose);
      } else {
        // Neither Escape nor Close ends it; the first button then does.
        EXPECT_TRUE(seen.stayedAfterClose);
        // Checked for the Escape run only: in the Close run the flag keeps its initial false,
        // which would fail here.
        if (end == End::Escape) EXPECT_TRUE(seen.stayedAfterEscape);
        EXPECT_EQ(answer, c.buttons.front());
      }
    }
  }
  // Types 8 to 15 have no buttons: nothing is shown and the answer is 0.
  for (unsigned type = 8; type <= 15; ++type) {
    for (unsigned extra : {0u, MB_HELP, MB_ICONQUESTION | MB_DEFBUTTON2}) {
      // No action is armed, since the call has to return by itself. Help, icon and default-button
      // bits must not bring up a box when the type has no buttons.
      EXPECT_EQ(AppMessageBoxCore("x", type | extra, 0, nullptr, RegHive::CurrentUser, 0), 0);
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
  }
}

TEST_F(AppMessageBoxTest, EnterAnswersWithTheDefaultButton) {
  // The second button of Yes, No, Cancel is the default, so Enter must answer No rather than the
  // leftmost Yes.
  WhenShown(std::function<void(CAppMessageBox&)>(
      [](CAppMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }));
  EXPECT_EQ(
      AppMessageBoxCore("q", MB_YESNOCANCEL | MB_DEFBUTTON2, 0, nullptr, RegHive::CurrentUser, 0),
      IDNO);
}

TEST_F(AppMessageBoxTest, TextIsShownOnceAsPlainText) {
  // Outside text with markup and placeholders reaches the box as it is.
  const std::string name = "<b>Node %1 %s</b> & <i>more</i>";
  // Both arguments contain placeholders of their own. The inserted "%1 %s" must not be expanded a
  // second time, and the "%2" given as the error text must come out literally.
  const std::string text = FormatResString(1029, {name, "%2"});
  auto [seen, answer] = RunBox(MB_OK, End::Button, text);
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.text.toStdString(),
            "The ZLM <b>Node %1 %s</b> & <i>more</i> failed to update your changes.\nError is: "
            "%2");
}

TEST_F(AppMessageBoxTest, LongTextIsWrappedByWordsWithinTheScreen) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "word" + std::to_string(i) + " ";
  text += std::string(400, 'x');  // a word wider than a line is broken inside
  CAppMessageBox* shown = nullptr;
  int width = 0;
  QString wrapped;
  WhenShown(std::function<void(CAppMessageBox&)>([&](CAppMessageBox& box) {
    // Kept only to prove that the action ran; the pointer is not followed after the call.
    shown = &box;
    width = box.width();
    wrapped = FindControl<QLabel>(&box, IDC_MSGBOX_TEXT)->text();
    Click(box, IDOK);
  }));
  AppMessageBoxCore(text, MB_OK, 0, nullptr, RegHive::CurrentUser, 0);
  ASSERT_NE(shown, nullptr);
  EXPECT_LE(width, QApplication::primaryScreen()->availableGeometry().width());
  // More than two line breaks, so at least four lines.
  EXPECT_GT(wrapped.count(QLatin1Char('\n')), 2);
  // Breaking the 400-letter word may add line breaks only. With those removed, all 400 letters
  // must still be there.
  QString joined = wrapped;
  joined.replace(QLatin1Char('\n'), QString());
  EXPECT_EQ(joined.count(QLatin1Char('x')), 400);
  // A numbered word cut after "wor" would show that a line was broken inside a word that fits.
  for (const QString& line : wrapped.split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("word"))) EXPECT_FALSE(line.endsWith(QLatin1String("wor")));
}

TEST_F(AppMessageBoxTest, WindowBitsAndRightAlignedText) {
  WhenShown(std::function<void(CAppMessageBox&)>([](CAppMessageBox& box) {
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(box.layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(FindControl<QLabel>(&box, IDC_MSGBOX_TEXT)->alignment() & Qt::AlignRight);
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    Click(box, IDOK);
  }));
  // Even with MB_SYSTEMMODAL the box is modal to the application only; staying on top shows as a
  // window flag.
  AppMessageBoxCore("x", MB_OK | MB_TOPMOST | MB_RIGHT | MB_RTLREADING | MB_SYSTEMMODAL, 0, nullptr,
                    RegHive::CurrentUser, 0);
  WhenShown(std::function<void(CAppMessageBox&)>([](CAppMessageBox& box) {
    EXPECT_FALSE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(box.layoutDirection(), Qt::LeftToRight);
    EXPECT_FALSE(FindControl<QLabel>(&box, IDC_MSGBOX_TEXT)->alignment() & Qt::AlignRight);
    // Yes and No only: no close button in the title bar.
    EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
    Click(box, IDYES);
  }));
  AppMessageBoxCore("x", MB_YESNO | MB_TASKMODAL, 0, nullptr, RegHive::CurrentUser, 0);
}

TEST_F(AppMessageBoxTest, CheckBoxCaptionOfTheCaller) {
  const std::string path = app->GetMessageBoxesKey() + "\\Caption";
  // The id picks the caption of the check box. 62722 has a text of its own, while 99999 gets the
  // same default caption that id 0 gives in the StoredAnswerTest cases.
  for (auto [id, caption] : {std::pair<unsigned, QString>{62722, "&Show tips at startup"},
                             {99999, "Do not show this message next time"}}) {
    QString seen;
    WhenShown(std::function<void(CAppMessageBox&)>([&seen](CAppMessageBox& box) {
      seen = FindControl<QCheckBox>(&box, IDC_DONT_SHOW_AGAIN)->text();
      Click(box, IDOK);
    }));
    // Both rounds use the same path. The check box is left untouched, so the first round stores no
    // answer and the second box still comes up.
    AppMessageBoxCore("x", MB_OK, 0, path.c_str(), RegHive::CurrentUser, id);
    EXPECT_EQ(seen, caption);
  }
}

TEST_F(AppMessageBoxTest, HelpOpensThePageOfTheBoxAndLeavesItUp) {
  // Records the page paths instead of opening anything, and reports success.
  struct Opener : IHelpPageOpener {
    bool OpenPage(const std::string& path) override {
      pages.push_back(path);
      return true;
    }
    std::vector<std::string> pages;
  } opener;
  app->Help().SetOpener(&opener);
  *app->HelpPromptAddress() = 7;
  std::filesystem::create_directories(folder + "/help");
  std::ofstream(folder + "/help/contents.html") << "<html></html>";
  bool stayed = false;
  unsigned promptWhileUp = 0;
  WhenShown(std::function<void(CAppMessageBox&)>([&](CAppMessageBox& box) {
    // While the box is up the prompt is 0x20000 plus the message id, here 0x20000 + 2065 =
    // 0x20811. The earlier value 7 must be back once the call returns.
    promptWhileUp = *app->HelpPromptAddress();
    Click(box, IDHELP);
    // Help must not end the box; the OK click that follows does, and gives the answer.
    stayed = box.isVisible();
    Click(box, IDOK);
  }));
  EXPECT_EQ(ShowAppMessage(2065u, MB_OK | MB_HELP), IDOK);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(promptWhileUp, 0x20000u + 2065);
  EXPECT_EQ(*app->HelpPromptAddress(), 7u);
  ASSERT_EQ(opener.pages.size(), 1u);
  EXPECT_EQ(opener.pages[0], folder + "/help/contents.html");  // no page of its own here
  // The opener is a local object, while the application lives until TearDown, so the pointer is
  // taken back here.
  app->Help().SetOpener(nullptr);
}

TEST_F(AppMessageBoxTest, ConsoleUserInteractionUsesTheBox) {
  CConsoleUserInteraction console;
  Seen seen;
  WhenShown(std::function<void(CAppMessageBox&)>([&](CAppMessageBox& box) {
    seen = Inspect(box);
    Click(box, IDNO);
  }));
  EXPECT_EQ(ShowMessageBox("Delete?", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(seen.title, "Tolvan ZLM Zudozerovozoz");
  EXPECT_EQ(seen.text, "Delete?");
  EXPECT_EQ(seen.icon, MB_ICONQUESTION);
  WhenShown(std::function<void(CAppMessageBox&)>([&](CAppMessageBox& box) {
    seen = Inspect(box);
    Click(box, IDOK);
  }));
  EXPECT_EQ(ShowMessageBox("Device busy", MB_OK, "MCI Error"), IDOK);
  EXPECT_EQ(seen.title, "MCI Error");
  // A box with a page of help: its Help button, and that page asked for while it is up.
  unsigned prompt = 0;
  WhenShown(std::function<void(CAppMessageBox&)>([&](CAppMessageBox& box) {
    seen = Inspect(box);
    prompt = *app->HelpPromptAddress();
    Click(box, IDYES);
  }));
  // The style has no MB_HELP: the help id 128 alone brings the Help button and sets the prompt to
  // 0x20000 + 128 = 0x20080.
  EXPECT_EQ(ShowMessageBoxWithHelp("Hang up?", MB_YESNO, 128), IDYES);
  EXPECT_EQ(seen.buttons, (std::vector<int>{IDYES, IDNO, IDHELP}));
  EXPECT_EQ(prompt, 0x20000u + 128);
}

// Kept answers, against the tests' temporary registry.
class StoredAnswerTest : public shelltest::ShellTest {
 protected:
  std::string Path(const std::string& name) { return app->GetMessageBoxesKey() + "\\" + name; }
  // Empty when the key or the value is missing, which keeps "nothing written" apart from a stored
  // 0.
  std::optional<uint32_t> Stored(const std::string& name) {
    CXRRegistry registry;
    registry.Connect(RegHive::CurrentUser);
    uint32_t value = 0;
    // The qualified name picks the base class's ReadDword, whose result tells whether the value
    // was read.
    if (!registry.Open(app->GetMessageBoxesKey()) || !registry.CRegistryKey::ReadDword(name, value))
      return std::nullopt;
    return value;
  }
  // Shows the box; the action gets its check box (null when it has none).
  int Show(const std::string& path, unsigned style,
           std::function<void(CAppMessageBox&, QCheckBox*)> act, int* shown = nullptr) {
    // Use this only where a box is expected. If a kept answer came back at once, the armed timer
    // would be left over and act on a later box, or fail the test after its time limit.
    WhenShown(std::function<void(CAppMessageBox&)>([act, shown](CAppMessageBox& box) {
      if (shown) ++*shown;
      act(box, FindControl<QCheckBox>(&box, IDC_DONT_SHOW_AGAIN));
    }));
    const int answer =
        AppMessageBoxCore("Question", style, 0, path.c_str(), RegHive::CurrentUser, 0);
    return answer;
  }
};

TEST_F(StoredAnswerTest, TickedAnswerIsKeptAndReturnedWithoutAWindow) {
  EXPECT_EQ(app->GetMessageBoxesKey(),
            "Software\\Tolvan\\Tolvan ZLM Zudozerovozoz 3.00\\Message Boxes");
  int shown = 0;
  const int first = Show(
      Path("Remember No"), MB_YESNO,
      [](CAppMessageBox& box, QCheckBox* check) {
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->text(), "Do not show this message next time");
        EXPECT_FALSE(check->isChecked());
        check->click();
        Click(box, IDNO);
      },
      &shown);
  EXPECT_EQ(first, IDNO);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Stored("Remember No"), std::optional<uint32_t>(IDNO));

  // Next time: the answer at once, no window.
  QTimer probe;
  bool sawBox = false;
  // The probe would also tick inside the event loop of a box, so a window that came up during the
  // call would be noticed.
  QObject::connect(&probe, &QTimer::timeout,
                   [&] { sawBox |= QApplication::activeModalWidget() != nullptr; });
  probe.start(1);
  EXPECT_EQ(AppMessageBoxCore("Question", MB_YESNO, 0, Path("Remember No").c_str(),
                              RegHive::CurrentUser, 0),
            IDNO);
  // Lets a due tick of the probe run after a call that may never have entered an event loop.
  QApplication::processEvents();
  EXPECT_FALSE(sawBox);
}

TEST_F(StoredAnswerTest, WrittenOnlyWhenTheCheckBoxWasTouched) {
  // Untouched: nothing written.
  EXPECT_EQ(Show(Path("Untouched"), MB_YESNO,
                 [](CAppMessageBox& box, QCheckBox* check) {
                   ASSERT_NE(check, nullptr);
                   Click(box, IDYES);
                 }),
            IDYES);
  EXPECT_EQ(Stored("Untouched"), std::nullopt);
  // Ticked and cleared again: 0 is written, and the box comes up next time.
  EXPECT_EQ(Show(Path("Cleared"), MB_YESNO,
                 [](CAppMessageBox& box, QCheckBox* check) {
                   // Two clicks leave the box unticked but touched, and touching is what makes it
                   // write.
                   check->click();
                   check->click();
                   Click(box, IDYES);
                 }),
            IDYES);
  EXPECT_EQ(Stored("Cleared"), std::optional<uint32_t>(0));
  int shown = 0;
  // A stored 0 is no answer, so this box is shown, with its check box clear. Ticking it replaces
  // the 0 with the id of the answer.
  EXPECT_EQ(Show(
                Path("Cleared"), MB_OKCANCEL,
                [](CAppMessageBox& box, QCheckBox* check) {
                  EXPECT_FALSE(check->isChecked());
                  check->click();
                  box.close();  // Close answers Cancel, and that is kept
                },
                &shown),
            IDCANCEL);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Stored("Cleared"), std::optional<uint32_t>(IDCANCEL));
}

TEST_F(StoredAnswerTest, PathThatFailsTheRuleShowsNoCheckBox) {
  const std::string base = app->GetMessageBoxesKey();
  // Needs a backslash with a key before it and a value name after it. Each of these lacks one of
  // them, so there is nowhere to keep an answer and no check box is offered.
  for (const std::string& path : {std::string("NoBackslash"), base + "\\", std::string("\\Value"),
                                  std::string("a\\"), std::string("ab")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Show(path, MB_OK,
                   [](CAppMessageBox& box, QCheckBox* check) {
                     EXPECT_EQ(check, nullptr);
                     Click(box, IDOK);
                   }),
              IDOK);
  }
  std::string key;
  std::string value;
  // The split is at the last backslash, so the key may itself have several levels.
  EXPECT_TRUE(SplitMessageBoxPath("a\\b\\c", key, value));
  EXPECT_EQ(key, "a\\b");
  EXPECT_EQ(value, "c");
  EXPECT_FALSE(SplitMessageBoxPath("abc\\", key, value));
}

TEST_F(StoredAnswerTest, ValueNameOfTheSheetsLandsBelowTheMessageBoxesKey) {
  RegisterConsoleStrings();
  for (const char* name : {"\\MP Without HW", "Warn Ofline Video Pair"}) {
    // One leading backslash is dropped: "\MP Without HW" and "MP Without HW" lead to the same
    // value.
    const std::string plain = name[0] == '\\' ? name + 1 : name;
    EXPECT_EQ(MessageBoxValuePath({name}), Path(plain));
    WhenShown(std::function<void(CAppMessageBox&)>([](CAppMessageBox& box) {
      FindControl<QCheckBox>(&box, IDC_DONT_SHOW_AGAIN)->click();
      Click(box, IDOK);
    }));
    EXPECT_EQ(
        ShowAppMessage(std::string("Warning"), MB_OK | MB_ICONASTERISK, MessageBoxValue{name}),
        IDOK);
    EXPECT_EQ(Stored(plain), std::optional<uint32_t>(IDOK));
    // No action is armed: the answer stored just before must come back without a box, even though
    // the icon bits differ.
    EXPECT_EQ(ShowAppMessage(std::string("Warning"), MB_OK, MessageBoxValue{name}), IDOK);
  }
}

TEST_F(StoredAnswerTest, NestedBoxesKeepTheirOwnCheckBoxAndPath) {
  // The outer box is ticked; while it is up an inner box is answered untouched, then a
  // second inner one ticked. Each box stores only its own answer under its own path.
  const int outer = Show(Path("Outer"), MB_YESNO, [this](CAppMessageBox& box, QCheckBox* check) {
    // Ticked before the inner boxes come up, so a state shared between boxes would show in their
    // check boxes or in the stored values.
    check->click();
    // This runs within the outer box's action. WhenShown stops its timer before calling the
    // action, so the outer action is not started again by the inner event loops.
    const int inner = Show(Path("Inner untouched"), MB_YESNO, [](CAppMessageBox& b, QCheckBox* c) {
      ASSERT_NE(c, nullptr);
      EXPECT_FALSE(c->isChecked());
      Click(b, IDYES);
    });
    EXPECT_EQ(inner, IDYES);
    const int ticked = Show(Path("Inner ticked"), MB_OKCANCEL, [](CAppMessageBox& b, QCheckBox* c) {
      c->click();
      Click(b, IDOK);
    });
    EXPECT_EQ(ticked, IDOK);
    // Two inner boxes have come and gone; the outer one must still be ticked and touched, or its
    // No would not be stored.
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(box.CheckBoxTouched());
    Click(box, IDNO);
  });
  EXPECT_EQ(outer, IDNO);
  EXPECT_EQ(Stored("Outer"), std::optional<uint32_t>(IDNO));
  EXPECT_EQ(Stored("Inner untouched"), std::nullopt);
  EXPECT_EQ(Stored("Inner ticked"), std::optional<uint32_t>(IDOK));
}

}  // namespace
