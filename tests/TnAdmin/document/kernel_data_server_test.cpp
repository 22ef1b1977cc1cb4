// CKernelData against the stand-in server on 127.0.0.2: login, whole-database load, change
// sets acknowledged, refused and unanswered, with the user interaction scripted.

#include "CKernelData.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "KernelDataFixtures.h"
#include "KernelDataStandIn.h"
#include "StandInDocument.h"
#include "TestEnvironment.h"
#include "TraceTestSupport.h"
#include "ZlmServer.h"

#include "messages/CRegisterReplyMsg.h"
#include "link/CServerDispInterface.h"
#include "messages/CTolvanRegisterMsg.h"
#include "net/CXRSockMgr.h"
#include "scrambler/Scrambler.h"
#include "link/ServerHandOver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

class KernelDataServer : public ::testing::Test,
                         protected zlmtest::KernelDataStandIn<zlmtest::StandInDocument> {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    ZlmServerOptions options;
    options.nodes = 12;
    StartStandIn(options, "KDTEST", "SOFTWARE\\Tolvan\\KernelDataTest");
  }
  void TearDown() override { StopStandIn(); }

  // Adds to changes a copy of each row of the node table whose Number matches, with its key, and
  // alters Description in the copy alone. The console's own table stays as it was, so a new
  // description found there later must have come in a server message. With no match the set
  // carries an empty table.
  void Rename(const std::string& number, const std::string& description, CDatabaseMsg& changes) {
    CBaseData* nodes = server.GetTable(kNodeBaseTableId);
    CBaseData* table = changes.AddEmptyTableCopy(nodes);
    for (int i = 0; i < nodes->GetRecordCount(); ++i) {
      if (CKernelData::RowText(nodes, nodes->GetRecord(i), "Number") != number) continue;
      table->AddRecord(nodes->GetRecord(i), nodes->GetKey(i));
      table->SetText("Description", description);
    }
  }
};

TEST_F(KernelDataServer, AcknowledgedChangeComesBackAsTheServersMessage) {
  zlmtest::FakeUserInteraction user;
  LoginAndLoad();
  EXPECT_EQ(server.GetSysName(), "ZLM Demo");
  EXPECT_EQ(server.GetAdminNodeNumber(), "9001");
  EXPECT_EQ(server.GetAdminLevel(), 3);
  EXPECT_GT(server.GetTable(kNodeBaseTableId)->GetRecordCount(), 12);

  // Broadcast before the acknowledgement: the held message is dispatched before the call
  // returns.
  ASSERT_EQ(zlm->Control("order broadcast"), "OK");
  CDatabaseMsg changes;
  Rename("2000", "Renamed", changes);
  // Counted before the send, so the one message more is the server's broadcast, handled while
  // SendDBMessage was still waiting.
  const size_t before = document->databaseMessages.size();
  EXPECT_TRUE(server.SendDBMessage(changes, DB_UPDATE, 1029));
  EXPECT_EQ(document->databaseMessages.size(), before + 1);
  EXPECT_EQ(kdtest::Text(server, "2000", kNodeBaseTableId, "Description"), "Renamed");
  EXPECT_TRUE(user.boxes.empty());
  // The depth back at 0 shows that each wait cursor put up during the calls was also taken down.
  EXPECT_GE(user.waitCursorShown, 1);
  EXPECT_EQ(user.waitDepth, 0);
}

TEST_F(KernelDataServer, ErrorAnswerAndSilenceAreShownOnce) {
  zlmtest::FakeUserInteraction user;
  LoginAndLoad();
  ASSERT_EQ(zlm->Control("refuse Database is locked"), "OK");
  CDatabaseMsg changes;
  Rename("2001", "x", changes);
  // A refusal makes the call return false and puts the server's own words after "Error is: " in a
  // single box.
  EXPECT_FALSE(server.SendDBMessage(changes, DB_UPDATE, 1029));
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text,
            "The ZLM 127.0.0.2 failed to update your changes.\nError is: Database is locked");

  std::string text;
  ASSERT_EQ(zlm->Control("refuse Full"), "OK");
  // The same change set is sent again through the other call, which differs in its box text:
  // "create a new node" instead of "update your changes".
  EXPECT_FALSE(server.CreateNodesInServer(changes));
  EXPECT_EQ(user.boxes.back().text,
            "The ZLM 127.0.0.2 failed to create a new node.\nError is: Full");

  // The timeout has to be shorter than the delay ordered next, or the answer would still arrive in
  // time and the silent case would not be reached.
  server.GetConnection()->SetAckTimeout(1);
  ASSERT_EQ(zlm->Control("delay 4000"), "OK");
  // Drops the two refusal boxes, so the check for no boxes below covers only the unanswered send.
  user.boxes.clear();
  // With a string passed in, the failure text goes to the caller and no box is shown.
  EXPECT_FALSE(server.SendDBMessage(changes, DB_UPDATE, 1029, &text));
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_EQ(text,
            "ZLM 127.0.0.2 didn't respond to the update request.\nPlease check your network "
            "connection to this ZLM. ");
  // Neither the refused sends nor the unanswered one may have touched the console's own row.
  EXPECT_NE(kdtest::Text(server, "2001", kNodeBaseTableId, "Description"), "x");
}

TEST_F(KernelDataServer, SendDBMessageTracesTheChangeSetAndTheAnswer) {
  zlmtest::FakeUserInteraction user;
  LoginAndLoad();
  // Capturing begins after the login and load, so the first captured line belongs to the send.
  tracetest::TraceCapture capture;
  dbg_SetLevel("DBOut", DBG_TRACE6);
  CDatabaseMsg changes;
  Rename("2000", "Traced", changes);
  EXPECT_TRUE(server.SendDBMessage(changes, DB_UPDATE, 1029));
  std::vector<tracetest::ConsoleLine> lines = tracetest::TakeConsoleLines();
  // Guards the fixed indexes below, which read the first three lines and the last two.
  ASSERT_GE(lines.size(), 5u);
  using Line = tracetest::ConsoleLine;
  EXPECT_EQ(lines.front(),
            (Line{"DBOut", 8, "========Start CKernelData::SendDBMessage DB content========\n"}));
  // The set carries no action before it is built: the dump starts with its first table.
  EXPECT_EQ(lines[1], (Line{"DBOut", 8, "---------------------------------------------\n"}));
  EXPECT_EQ(lines[2], (Line{"DBOut", 8, "Content for table NodeBase:\n"}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), Line{"DBOut", 8, "      Description = Traced\n"}),
            lines.end());
  EXPECT_EQ(lines[lines.size() - 2],
            (Line{"DBOut", 8, "========End CKernelData::SendDBMessage DB content========\n"}));
  // The dump is written at level 8 and the acknowledgement at level 4, and the level set above
  // lets both through.
  EXPECT_EQ(lines.back(), (Line{"DBOut", 4, "Received ack for db message\n"}));

  // At level 1 only the failure is written.
  dbg_SetLevel("DBOut", DBG_ERROR);
  ASSERT_EQ(zlm->Control("refuse Database is locked"), "OK");
  // The lines taken earlier are gone from the capture, so the whole list is compared: dump and
  // acknowledgement lines are held back and a single level 1 line is left.
  EXPECT_FALSE(server.SendDBMessage(changes, DB_UPDATE, 1029));
  EXPECT_EQ(
      tracetest::TakeConsoleLines(),
      (std::vector<Line>{{"DBOut", 1, "Kernel db update failed. Error is: Database is locked\n"}}));
}

// Runs without the fixture, as no connection is wanted. The send fails at once with false and
// without a box, unlike a connected server that refuses or stays silent.
TEST(KernelDataNoServer, NeverConnectedServerSendsNothing) {
  zlmtest::FakeUserInteraction user;
  CKernelData server;
  CDatabaseMsg changes;
  EXPECT_FALSE(server.SendDBMessage(changes, DB_UPDATE, 1029));
  EXPECT_TRUE(user.boxes.empty());
}

}  // namespace
