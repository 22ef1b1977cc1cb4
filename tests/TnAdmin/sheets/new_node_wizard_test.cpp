// The new-item wizard of a new end point in a zone, opened by the document's Add command
// against the stand-in server: its first tab, the node's rows in the server's tables while it
// is open and gone again when it is cancelled, and a picture of it
// (build/screenshots/new_endpoint_in_zone.png).

#include "AdminDocFixture.h"
#include "CMultiPropertySheet.h"
#include "PageTableSheets.h"
#include "CPropertySheetHost.h"
#include "NodeItemTypes.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace admindoc;

class NewNodeWizard : public AdminDocServerTest {
 protected:
  void SetUp() override {
    AdminDocServerTest::SetUp();
    sheets.Install();
  }
  void TearDown() override {
    docs.clear();
    sheets.Remove();
    AdminDocServerTest::TearDown();
  }
  PageTableSheets sheets;
};

TEST_F(NewNodeWizard, AnEndPointInAZone) {
  CAdminDoc& doc = NewDoc();
  prompt.Answer(Login());
  doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  ASSERT_EQ(doc.GetServerCount(), 1);
  CKernelData* server = doc.GetServers().back();
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
  const size_t nodes = server->GetTable(kNodeBaseTableId)->GetRecordCount();

  std::string tab, number;
  bool rowInServer = false;
  QString path;
  QTimer::singleShot(0, [&] {
    auto* sheet = qobject_cast<CMultiPropertySheet*>(QApplication::activeModalWidget());
    if (sheet == nullptr) return;
    tab = sheet->Tabs()->tabText(0).toStdString();
    rowInServer = server->GetTable(kNodeBaseTableId)->GetRecordCount() == nodes + 1;
    sheet->resize(sheet->sizeHint().expandedTo(QSize(640, 480)));
    QCoreApplication::processEvents();
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    path = dir + QStringLiteral("/new_endpoint_in_zone.png");
    if (!sheet->grab().save(path)) path.clear();
    sheet->reject();
  });
  CNodeSelection zone;
  zone.Add(NodeItemTypeByNumber(server, "8100"), "8100", server);
  doc.AddNode(uint32_t(1u << 24), 0, zone);
  EXPECT_EQ(tab, "New H.323 End Point - General Properties");
  EXPECT_TRUE(rowInServer);
  ASSERT_FALSE(path.isEmpty());
  std::printf("%s\n", qPrintable(path));
  // Cancelled: nothing was sent and the server's tables are as before.
  EXPECT_EQ(server->GetTable(kNodeBaseTableId)->GetRecordCount(), nodes);
}

}  // namespace
