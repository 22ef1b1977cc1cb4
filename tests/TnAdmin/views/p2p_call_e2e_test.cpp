// End to end: the console document logged in to the stand-in on 127.0.0.2. A point-to-point
// call from the dialog reaches the stand-in as message 64, which starts the call in its live
// status; the dialog's watch tab shows both parties talking.
#include "AdminDocFixture.h"
#include "CCoolTabWnd.h"
#include "CDialogBuilder.h"
#include "CInitiateP2PCallDlg.h"
#include "CNodeStatusDB.h"
#include "CNodeStatusView.h"
#include "CNodeStatusWindowView.h"
#include "ConsoleViewHostFixture.h"
#include "FakeUserInteraction.h"
#include "NodeItemTypes.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace admindoc;

class P2PCallEndToEnd : public AdminDocServerTest {
 protected:
  void TearDown() override {
    views.CloseAll();
    callstatus::ForgetWritten();
    AdminDocServerTest::TearDown();
  }

  CNodeStatusWindowView* StatusWindow() {
    for (QMdiSubWindow* window : views.area.subWindowList())
      if (auto* frame = dynamic_cast<CBaseChildFrame*>(window))
        if (auto* view = dynamic_cast<CNodeStatusWindowView*>(frame->View())) return view;
    return nullptr;
  }

  // The status texts of a node's rows in the tab: its own row, then its calls.
  static std::string Texts(CNodeStatusView& view, const std::string& number) {
    CNodeStatusModel& model = view.Model();
    CNodeStatusDB& db = view.Window().DB();
    std::string texts;
    for (int r = 0; r < model.rowCount(); ++r) {
      const std::string owner = db.GetCellText(&view, r, NSC_OWNER_NUMBER);
      if (owner == number ||
          (owner == "-1" && db.GetCellText(&view, r, NSC_NUMBER, false) == number))
        texts += (texts.empty() ? "" : "|") +
                 model.data(model.index(r, NSC_STATUS_TEXT - 1), Qt::DisplayRole)
                     .toString()
                     .toStdString();
    }
    return texts;
  }

  viewhost::ConsoleViewHostFixture views;
};

TEST_F(P2PCallEndToEnd, ACallFromTheDialogIsWatchedTalking) {
  zlmtest::FakeUserInteraction user;
  callstatus::ForgetWritten();
  CAdminDoc& doc = NewDoc();
  doc.SetTitle("Console");
  prompt.Answer(Login("admin", "admin"));
  doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  CKernelData* server = doc.GetServers().back();
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
  doc.OnViewNodeStatus();
  CNodeStatusWindowView* window = StatusWindow();
  ASSERT_NE(window, nullptr);
  zlm->Control("clear");

  CNodeSelection selection;
  for (const char* n : {"2006", "2007"}) selection.Add(NodeItemTypeByNumber(server, n), n, server);
  CInitiateP2PCallDlg dlg(selection);
  dlg.show();
  QLineEdit* name = FindControl<QLineEdit>(&dlg, IDC_P2P_CALL_NAME);
  name->selectAll();
  QTest::keyClicks(name, "Weekly review");
  FindControl<QRadioButton>(&dlg, IDC_NSV_SHOW)->setChecked(true);
  FindControl<QPushButton>(&dlg, IDOK)->click();
  ASSERT_TRUE(user.boxes.empty()) << user.boxes[0].text;
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_EQ(dlg.WatchTab(), "Weekly review");
  doc.OpenNodeStatusView(dlg.WatchTab());

  // The stand-in took message 64 from this session as the dialog made it.
  const std::string recorded = zlm->Control("recorded");
  EXPECT_NE(recorded.find("[call request 2006 2007 384000 ignore=1 encryption=0 by " +
                          server->GetAdminNodeNumber() + " name=Weekly review]"),
            std::string::npos)
      << recorded;

  // The tab comes with both parties once the server sends its rows, and both talk.
  CCoolTabWnd& tabs = window->Tabs();
  CNodeStatusView* tab = nullptr;
  const bool talking = PumpUntil(
      [&] {
        QCoreApplication::processEvents();
        const int at = tabs.FindTab("Weekly review");
        tab = at < 0 ? nullptr : tabs.View(at);
        return tab && Texts(*tab, "2006").find("Talking to") != std::string::npos &&
               Texts(*tab, "2007").find("Talking to") != std::string::npos;
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(talking) << (tab ? Texts(*tab, "2006") + " / " + Texts(*tab, "2007") : "no tab");
  EXPECT_EQ(Texts(*tab, "2006"), "Logged In|Talking to 2007");
  EXPECT_EQ(Texts(*tab, "2007"), "Logged In|Talking to 2006");
  EXPECT_EQ(tab->Model().rowCount(), 4);
}

}  // namespace
