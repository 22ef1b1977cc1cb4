// Two consoles on one stand-in server while calls run: one logged in before the calls, one
// after them. The tree of the late one (and of either after a Refresh) reads as the early
// one's, node by node, with each call's bandwidth in Kbps.

#include "AdminDocServer.h"

#include "CAdminDocTreeLink.h"
#include "CMainTree.h"
#include "CNodeSelection.h"
#include "CView.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace admindoc;

// The main tree of one console, fed by the document's hints.
class TreeView : public CView {
 public:
  explicit TreeView(CAdminDoc& doc) : link(&doc), tree(&link) { doc.AddView(this); }
  void OnUpdate(CView*, int hint, CObject* object) override {
    tree.OnUpdate(hint, dynamic_cast<CKernelData*>(object));
  }
  // Every item's path and column texts, the server's own caption (it names the user)
  // written as "ZLM".
  std::string Texts(CKernelData* server) {
    const CTreeItem* item = tree.FindServerItem(server);
    if (item == nullptr) return {};
    std::istringstream in(tree.Dump());
    std::string out;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(item->caption, 0) == 0) line = "ZLM" + line.substr(item->caption.size());
      out += line + '\n';
    }
    return out;
  }
  // Column 2 of the first item of the node.
  std::string StateOf(CKernelData* server, const std::string& number) {
    const CTreeItem* item = tree.FindItem(nullptr, number.c_str(), 0, server, -1, true);
    return item ? item->param->m_stateText : "(no item)";
  }

  CAdminDocTreeLink link;
  CMainTree tree;
};

class TwoConsoles : public AdminDocServerBase {
 protected:
  void TearDown() override {
    AdminDocServerBase::TearDown();
    views.clear();
  }

  CKernelData* LogIn(const std::string& user) {
    CAdminDoc& doc = NewDocument();
    views.push_back(std::make_unique<TreeView>(doc));
    prompt.Answer(Login(user, user));
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    if (doc.GetServerCount() != 1) return nullptr;
    CKernelData* server = doc.GetServers().back();
    return PumpUntil([&] { return LoggedIn(server); }) ? server : nullptr;
  }
  std::string Control(const std::string& line) {
    const std::string answer = zlm->Control(line);
    EXPECT_EQ(answer.rfind("OK", 0), 0u) << line << ": " << answer;
    return answer;
  }
  // A report of a node of its own marks the end of what the server has sent so far.
  bool CaughtUp(std::initializer_list<CKernelData*> servers) {
    Control("push76 marker" + std::to_string(++m_markers) + " cables 1");
    const std::string marker = "marker" + std::to_string(m_markers);
    return PumpUntil([&] {
      for (CKernelData* server : servers)
        if (server->FindNodeStatus(marker) == nullptr) return false;
      return true;
    });
  }

  std::vector<std::unique_ptr<TreeView>> views;

 private:
  int m_markers = 0;
};

TEST_F(TwoConsoles, ALateConsoleShowsWhatAnEarlyOneShows) {
  zlmtest::FakeUserInteraction user;
  CKernelData* early = LogIn("admin");
  ASSERT_NE(early, nullptr);

  // Calls of every kind, one call over, a node's ISDN cable and a follow-on.
  Control("call 2000 endpoint 768000");
  Control("call 2001");
  Control("call 2001");
  Control("call 2008 pbx 64000");
  Control("multicast 384000 2003 2004 2005");
  const std::string ended = Control("call 2006");
  Control("hangup 2006 " + ended.substr(3));
  Control("push76 7100 cables 1 F_CABLES_STATE=1");
  Control("push24 2007 1 0x40081 0 0 0 1 3000");
  ASSERT_TRUE(CaughtUp({early}));

  TreeView& first = *views[0];
  // A 768 kbit/s endpoint call, a 64 kbit/s PBX call, a 384 kbit/s session.
  EXPECT_EQ(first.StateOf(early, "2000"), "In ISDN Call: 768 Kbps");
  EXPECT_EQ(first.StateOf(early, "2001"), "2 ISDN Calls");
  EXPECT_EQ(first.StateOf(early, "2008"), "In call : 2*64 Kbps");
  EXPECT_EQ(first.StateOf(early, "2003"), "In multicast session: 384 Kbps, 1 participant(s)");
  EXPECT_EQ(first.StateOf(early, "2004"), "In multicast session");

  CKernelData* late = LogIn("viewer");
  ASSERT_NE(late, nullptr);
  ASSERT_TRUE(CaughtUp({early, late}));
  TreeView& second = *views[1];
  const std::string shown = first.Texts(early);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(second.Texts(late), shown);
  EXPECT_EQ(late->GetTalkingCalls(), early->GetTalkingCalls());
  EXPECT_EQ(late->GetTalkingBandwidth(), early->GetTalkingBandwidth());
  EXPECT_EQ(late->GetMulticastMasters(), early->GetMulticastMasters());
  EXPECT_EQ(late->GetMulticastBandwidth(), early->GetMulticastBandwidth());
  EXPECT_EQ(late->GetEndpointCalls(), early->GetEndpointCalls());

  // A Refresh empties the console's status and reloads: the server brings it back.
  CNodeSelection selection;
  selection.Add(ITEM_SERVER, "", early);
  docs[0]->RefreshServers(selection);
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(early); }));
  ASSERT_TRUE(CaughtUp({early, late}));
  EXPECT_EQ(first.Texts(early), shown);

  // And both follow the calls from there alike.
  Control("hangup 2001");
  Control("hangup 2003");
  ASSERT_TRUE(CaughtUp({early, late}));
  EXPECT_EQ(second.Texts(late), first.Texts(early));
  EXPECT_NE(first.Texts(early), shown);
  EXPECT_TRUE(user.boxes.empty());
}

}  // namespace
