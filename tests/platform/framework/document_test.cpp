/*
 * Tests documents, templates, views and the document manager without real windows. TestDoc and
 * TestView stand in for a program's classes, ScriptedDialogs supplies file names, and the fake
 * user interaction answers and records message boxes. Most tests build a manager with two
 * templates, create or open a document through it, and then check the data, title, path, recent
 * files and questions asked. Files go to a temporary directory made for each test.
 */
#include "CArchiveStream.h"
#include "CDocManager.h"
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CView.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "FrameworkStrings.h"
#include "TestEnvironment.h"
#include "util/StringTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fields are separated by newlines and found by position: the window title is first, the file
// filter fourth, its extension fifth and the registered type name seventh. An empty field must
// keep its newline, or the later ones shift.
const char kMainViewString[] =
    "Main View\nZudozerovozoz Configuration File\nZudozerovozoz Configuration File\n"
    "Zudozerovozoz Configuration Files (*.tna)\n.tna\nTnAdmin.CfgDoc\n"
    "Tolvan Zudozerovozoz Configuration File";

// A small document that stores a tag followed by a number and a name, enough to show that data
// survives saving and opening.
class TestDoc : public CDocument {
 public:
  void Serialize(CArchiveStream& ar) override {
    if (ar.IsStoring()) {
      ar << uint32_t{0x5A4C4D01} << number << name;
    } else {
      uint32_t tag = 0;
      ar >> tag;
      // Opening a foreign file ends here, and the framework turns the exception into the message
      // about a damaged document.
      if (tag != 0x5A4C4D01) throw CArchiveException("not a test document");
      ar >> number >> name;
    }
  }
  void DeleteContents() override {
    number = 0;
    name.clear();
    ++deleted;
  }
  int32_t number = 0;
  std::string name;
  int deleted = 0;
};

// The arguments of one OnUpdate call, kept for comparison; the pointers are not owned.
struct Hint {
  CView* sender;
  int hint;
  CObject* object;
};

class TestView : public CView {
 public:
  void OnUpdate(CView* sender, int hint, CObject* object) override {
    hints.push_back({sender, hint, object});
  }
  IDocFrame* GetParentFrame() const override { return frame; }
  void CloseParentFrame() override {
    ++closeRequests;
    // Leaves the document as a closing window would. The document's view list therefore shrinks
    // while the document is closing its frames, which the framework has to cope with.
    if (GetDocument()) GetDocument()->RemoveView(this);
  }
  std::vector<Hint> hints;
  IDocFrame* frame = nullptr;
  int closeRequests = 0;
};

// A frame without behaviour: the tests need only its address, to tell which views belong together.
class TestFrame : public IDocFrame {
 public:
  CView* GetActiveView() const override { return nullptr; }
  intptr_t WindowProc(unsigned, uintptr_t, intptr_t) override { return 0; }
};

// Replaces the file dialogs for as long as it lives and puts the previous ones back afterwards, so
// nested objects must end in reverse order. An empty open or save name acts as a cancelled dialog.
class ScriptedDialogs : public IDocumentDialogs {
 public:
  ScriptedDialogs() { m_previous = SetDocumentDialogs(this); }
  ~ScriptedDialogs() override { SetDocumentDialogs(m_previous); }
  std::string GetOpenFileName(const std::string&, const std::string&) override { return open; }
  std::string GetSaveFileName(const std::string& proposal, const std::string& filter,
                              const std::string& ext) override {
    // The three arguments are joined with bars, so one comparison covers them all.
    proposals.push_back(proposal + "|" + filter + "|" + ext);
    return save;
  }
  void ActivateDocument(CDocument& doc) override { activated.push_back(&doc); }
  std::string open, save;
  std::vector<std::string> proposals;
  std::vector<CDocument*> activated;

 private:
  IDocumentDialogs* m_previous = nullptr;
};

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before any document work, since message and title texts are looked up in the
    // string table.
    RegisterConsoleStrings();
    dir = zlmtest::MakeTempDir("doc");
  }
  std::unique_ptr<CDocManager> MakeManager() {
    auto manager = std::make_unique<CDocManager>();
    // This template comes first and is the one OnFileNew uses in these tests. The second has
    // mostly empty fields, to check that they keep their places.
    manager->AddDocTemplate(std::make_unique<CDocTemplate>(
        402, kMainViewString, [] { return std::make_unique<TestDoc>(); }, 402, 401, 402));
    manager->AddDocTemplate(std::make_unique<CDocTemplate>(
        403, "Login Status\n\n\n\n\n\nLogin Status", [] { return std::make_unique<TestDoc>(); },
        403, 401, 403));
    return manager;
  }
  // Belongs to the fixture, so it is in place for the whole of each test and records every box
  // shown meanwhile.
  zlmtest::FakeUserInteraction user;
  std::string dir;
};

TEST_F(DocumentTest, HintsGoToEveryViewButTheSenderInOrder) {
  TestDoc doc;
  TestView a, b, c;
  doc.AddView(&a);
  doc.AddView(&b);
  doc.AddView(&c);
  doc.UpdateAllViews(&b, 7, nullptr);
  ASSERT_EQ(a.hints.size(), 1u);
  EXPECT_TRUE(b.hints.empty());
  EXPECT_EQ(c.hints.at(0).hint, 7);
  EXPECT_EQ(c.hints.at(0).sender, &b);
  doc.RemoveView(&a);
  EXPECT_EQ(a.GetDocument(), nullptr);
  // With no sender nobody is skipped, so b gets its first hint here, while the removed view a
  // stays at one.
  doc.UpdateAllViews(nullptr, 12);
  EXPECT_EQ(a.hints.size(), 1u);
  EXPECT_EQ(b.hints.size(), 1u);
  {
    TestView gone;
    doc.AddView(&gone);
  }  // a destroyed view leaves its document
  EXPECT_EQ(doc.GetViews().size(), 2u);
}

TEST_F(DocumentTest, TemplateNameStringHasSevenFields) {
  auto manager = MakeManager();
  const CDocTemplate* tpl = manager->FindTemplate(402);
  ASSERT_NE(tpl, nullptr);
  EXPECT_EQ(tpl->GetDocString(CDocTemplate::windowTitle), "Main View");
  EXPECT_EQ(tpl->GetDocString(CDocTemplate::filterName),
            "Zudozerovozoz Configuration Files (*.tna)");
  EXPECT_EQ(tpl->GetDocString(CDocTemplate::filterExt), ".tna");
  EXPECT_EQ(tpl->GetDocString(CDocTemplate::regFileTypeName),
            "Tolvan Zudozerovozoz Configuration File");
  const CDocTemplate* login = manager->FindTemplate(403);
  EXPECT_EQ(login->GetDocString(CDocTemplate::docName), "");
  EXPECT_EQ(login->GetDocString(CDocTemplate::regFileTypeName), "Login Status");
  EXPECT_EQ(login->GetMenuId(), 403u);
  EXPECT_EQ(login->GetAcceleratorId(), 401u);
}

TEST_F(DocumentTest, SaveAndOpenThroughTheArchiveKeepDataPathTitleAndRecentFiles) {
  auto manager = MakeManager();
  auto* doc = static_cast<TestDoc*>(manager->OnFileNew());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetDocTemplate()->GetResourceId(), 402u);
  // A document without a file is titled with the document name and a running number, which starts
  // at 1 for this manager.
  EXPECT_EQ(doc->GetTitle(), "Zudozerovozoz Configuration File1");
  EXPECT_FALSE(doc->IsModified());
  doc->number = 26505;
  // Percent signs in the data would show up any use of the text as a format or placeholder
  // pattern.
  doc->name = "Alpha %1 %s";
  doc->SetModifiedFlag();

  ScriptedDialogs dialogs;
  dialogs.save = dir + "/servers.tna";
  ASSERT_TRUE(doc->DoFileSave());
  // The proposed name is the current title with the template's extension appended.
  EXPECT_EQ(dialogs.proposals.at(0),
            "Zudozerovozoz Configuration File1.tna|Zudozerovozoz Configuration Files "
            "(*.tna)|.tna");
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->GetPathName(), dir + "/servers.tna");
  EXPECT_EQ(doc->GetTitle(), "servers.tna");
  EXPECT_EQ(manager->RecentFiles().Files(), std::vector<std::string>{dir + "/servers.tna"});

  // The same file again, however spelled: the open document comes to the front.
  EXPECT_EQ(manager->OpenDocumentFile(dir + "/servers.tna"), doc);
  EXPECT_EQ(manager->OpenDocumentFile(dir + "/./servers.tna"), doc);
  EXPECT_EQ(dialogs.activated.size(), 2u);

  // While the document is open, OpenDocumentFile returns it without reading the file, so it must
  // be closed before the stored data can be checked.
  manager->CloseAllDocuments();
  EXPECT_EQ(manager->GetOpenDocumentCount(), 0u);
  auto* again = static_cast<TestDoc*>(manager->OpenDocumentFile(dir + "/servers.tna"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->number, 26505);
  EXPECT_EQ(again->name, "Alpha %1 %s");
  EXPECT_FALSE(again->IsModified());
  EXPECT_TRUE(user.boxes.empty());
}

TEST_F(DocumentTest, FilesThatCannotBeReadAreRefusedWithTheirMessage) {
  auto manager = MakeManager();
  // Listed beforehand, so that the end of the test can show that a failed opening removes the
  // entry.
  manager->RecentFiles().Add(dir + "/missing.tna");
  std::ofstream(dir + "/bad.tna") << "garbage";
  struct Case {
    std::string path;
    std::string text;
  } cases[] = {
      {dir + "/missing.tna", "Cannot open the document " + dir + "/missing.tna."},
      {dir + "/bad.tna", dir + "/bad.tna is not a document of this program, or it is damaged."},
  };
  for (const Case& c : cases) {
    user.boxes.clear();
    EXPECT_EQ(manager->OpenDocumentFile(c.path), nullptr) << c.path;
    ASSERT_EQ(user.boxes.size(), 1u) << c.path;
    EXPECT_EQ(user.boxes[0].text, c.text);
    EXPECT_EQ(user.boxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
  }
  EXPECT_EQ(manager->GetOpenDocumentCount(), 0u);
  EXPECT_TRUE(manager->RecentFiles().Files().empty());  // the missing file left the list
}

TEST_F(DocumentTest, SaveModifiedAsksOnlyWhenModifiedAndFollowsTheAnswer) {
  struct Case {
    bool modified;
    bool hasPath;
    int answer;
    bool expected;
    size_t boxes;
    bool saved;
  } cases[] = {
      {false, true, IDYES, true, 0, false},    {true, true, IDNO, true, 1, false},
      {true, true, IDCANCEL, false, 1, false}, {true, true, IDYES, true, 1, true},
      {true, false, IDYES, false, 1, false},  // no name chosen: not saved, stays open
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new manager for each case restarts the numbering, so the untitled document is "File1" each
    // time.
    auto manager = MakeManager();
    auto* doc = static_cast<TestDoc*>(manager->OnFileNew());
    // n is already advanced here, which is why the expected question below uses n - 1.
    const std::string path = dir + "/ask" + std::to_string(n++) + ".tna";
    if (c.hasPath) doc->SetPathName(path, false);
    doc->number = 5;
    doc->SetModifiedFlag(c.modified);
    user.boxes.clear();
    if (c.boxes) user.ScriptAnswers({c.answer});
    EXPECT_EQ(doc->SaveModified(), c.expected) << n;
    ASSERT_EQ(user.boxes.size(), c.boxes) << n;
    if (c.boxes) {
      EXPECT_EQ(user.boxes[0].text,
                "Save changes to " +
                    (c.hasPath ? "ask" + std::to_string(n - 1) + ".tna"
                               : std::string("Zudozerovozoz Configuration File1")) +
                    "?");
      EXPECT_EQ(user.boxes[0].flags, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    }
    // The file on disk is the proof of saving: among the cases it may exist only after Yes with a
    // known path. No dialogs are scripted here, so the untitled document gets no name and
    // SaveModified returns false.
    EXPECT_EQ(std::ifstream(path).good(), c.saved) << n;
    if (c.saved) EXPECT_FALSE(doc->IsModified());
  }
}

TEST_F(DocumentTest, OnlyTheFrameWithTheLastViewsAsksToSave) {
  TestDoc doc;
  TestFrame one, two;
  TestView a, b;
  a.frame = &one;
  b.frame = &two;
  doc.AddView(&a);
  doc.AddView(&b);
  doc.SetModifiedFlag();
  user.ScriptAnswers({IDCANCEL});
  // View b still shows the document in the other frame, so closing this one loses nothing and the
  // scripted answer stays unused.
  EXPECT_TRUE(doc.CanCloseFrame(&one));
  EXPECT_TRUE(user.boxes.empty());
  doc.RemoveView(&a);
  // Frame two now holds the last view, so the question is asked, and Cancel forbids closing.
  EXPECT_FALSE(doc.CanCloseFrame(&two));
  EXPECT_EQ(user.boxes.size(), 1u);
}

TEST_F(DocumentTest, ClosingTheDocumentClosesItsFrames) {
  auto manager = MakeManager();
  CDocument* doc = manager->OnFileNew();
  TestView a, b;
  doc->AddView(&a);
  doc->AddView(&b);
  manager->CloseAllDocuments();
  // One request for each view shows that none is skipped or asked twice, although each removes
  // itself during the loop.
  EXPECT_EQ(a.closeRequests, 1);
  EXPECT_EQ(b.closeRequests, 1);
  EXPECT_EQ(a.GetDocument(), nullptr);
}

TEST_F(DocumentTest, RecentFilesKeepFourNewestFirstAndPersist) {
  CRecentFileList list(4);
  // After five additions the oldest has dropped out, leaving 5, 4, 3, 2. Adding 3 again moves it
  // to the front instead of listing it twice, giving 3, 5, 4, 2.
  for (const char* path : {"/a/1.tna", "/a/2.tna", "/a/3.tna", "/a/4.tna", "/a/5.tna", "/a/3.tna"})
    list.Add(path);
  EXPECT_EQ(list.Files(),
            (std::vector<std::string>{"/a/3.tna", "/a/5.tna", "/a/4.tna", "/a/2.tna"}));
  EXPECT_EQ(list.MenuText(0), "&1 3.tna");
  list.Add("/b/R&D.tna");
  // In menu text a single ampersand marks the shortcut key, so one in a file name has to be
  // doubled.
  EXPECT_EQ(list.MenuText(0), "&1 R&&D.tna");
  const std::string key = "Software\\Tolvan\\Tolvan ZLM Zudozerovozoz 3.00";
  list.WriteList(key);
  CRecentFileList loaded(4);
  loaded.ReadList(key);
  EXPECT_EQ(loaded.Files(), list.Files());
}

TEST_F(DocumentTest, StandardCommandsHavePromptsInTheFrameworkRange) {
  for (unsigned id : {57600u, 57601u, 57603u, 57604u, 57607u, 57609u, 57616u, 57634u, 57635u,
                      57637u, 57643u, 57664u, 57665u, 59392u, 59393u}) {
    const unsigned prompt = StandardCommandPrompt(id);
    EXPECT_GE(prompt, unsigned(IDS_FRAMEWORK_FIRST)) << id;
    EXPECT_LE(prompt, unsigned(IDS_FRAMEWORK_LAST)) << id;
    EXPECT_FALSE(LoadResString(prompt).empty()) << id;
  }
  // A command outside the standard ones has no framework prompt, which is reported as 0.
  EXPECT_EQ(StandardCommandPrompt(32787), 0u);
  EXPECT_EQ(FormatResString(IDS_PARSE_INT_RANGE, {"1", "65535"}),
            "Please enter an integer between 1 and 65535.");
}

}  // namespace

namespace {

TEST_F(DocumentTest, DocumentHandlesSaveSaveAsAndClose) {
  auto manager = MakeManager();
  auto* doc = static_cast<TestDoc*>(manager->OnFileNew());
  ScriptedDialogs dialogs;
  dialogs.save = dir + "/first.tna";
  doc->SetModifiedFlag();
  EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE));
  EXPECT_EQ(doc->GetPathName(), dir + "/first.tna");
  // The new name must have no effect on the plain save that follows; it is taken up only by Save
  // As.
  dialogs.save = dir + "/second.tna";
  EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE));  // has a name: no question
  EXPECT_EQ(dialogs.proposals.size(), 1u);
  EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE_AS));
  EXPECT_EQ(doc->GetPathName(), dir + "/second.tna");
  EXPECT_EQ(manager->RecentFiles().Files().front(), dir + "/second.tna");

  doc->SetModifiedFlag();
  user.ScriptAnswers({IDCANCEL});
  // True means that the command was handled, not that the document closed, so Cancel gives true as
  // well.
  EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_CLOSE));
  EXPECT_EQ(manager->GetOpenDocumentCount(), 1u);  // cancelled: stays open
  user.ScriptAnswers({IDNO});
  EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_CLOSE));
  EXPECT_EQ(manager->GetOpenDocumentCount(), 0u);
}

}  // namespace

namespace {

TEST_F(DocumentTest, ViewsGetTheirInitialUpdateOnceTheDocumentIsThere) {
  auto manager = MakeManager();
  std::vector<std::unique_ptr<TestView>> views;
  std::vector<int> numbersSeen;
  CDocTemplate* tpl = manager->FindTemplate(402);
  // The factory stands in for creating a window: it attaches a view and reports success. Since
  // views is declared after manager, the views are destroyed first and leave their document while
  // it still exists.
  tpl->SetFrameFactory([&](CDocTemplate&, CDocument& doc) {
    views.push_back(std::make_unique<TestView>());
    doc.AddView(views.back().get());
    return true;
  });
  auto* doc = static_cast<TestDoc*>(manager->OnFileNew());
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0]->hints.size(), 1u);
  EXPECT_TRUE(tpl->CreateNewFrame(*doc));  // a second window on the same document
  ASSERT_EQ(views.size(), 2u);
  // The initial update goes to the new window's view alone; the first view must not be refreshed
  // again.
  EXPECT_EQ(views[0]->hints.size(), 1u);
  EXPECT_EQ(views[1]->hints.size(), 1u);
  EXPECT_EQ(views[1]->hints[0].sender, nullptr);

  // A factory that reports failure makes the whole creation fail, so the document already made for
  // it has to be discarded.
  tpl->SetFrameFactory([](CDocTemplate&, CDocument&) { return false; });
  EXPECT_EQ(manager->OnFileNew(), nullptr);
  EXPECT_EQ(manager->GetOpenDocumentCount(), 1u);  // the failed one was not kept
}

}  // namespace
