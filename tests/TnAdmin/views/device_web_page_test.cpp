// A device's own pages in the embedded web view: the document opens (or reuses) the "Web
// Browser" window, picks the animation clip of the kind of item and navigates the view to
// the address built from the node's address and its registration's path.
#include "CAdminDoc.h"
#include "CBusyAnimation.h"
#include "CIEFrame.h"
#include "CIEView.h"
#include "ConsoleStrings.h"
#include "ConsoleViewHostFixture.h"
#include "DocumentFixture.h"
#include "FakeUserInteraction.h"
#include "OutsideServices.h"
#include "ServerTables.h"

#include "util/ItemTypes.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Keeps the requested addresses in order instead of loading them and never reports that it is
// loading. The widget is a member, so it lives and dies with the backend.
class NavigationBackend : public IWebBackend {
 public:
  QWidget* Widget() override { return &widget; }
  void Navigate(const QString& url) override { urls << url; }
  void Stop() override {}
  void Refresh() override {}
  void SetZoom(int) override {}
  int GetZoom() const override { return kMedium; }
  void Print(QWidget*) override {}
  void PageSetup(QWidget*) override {}
  bool IsLoading() const override { return false; }
  QWidget widget;
  QStringList urls;
};

// Answers the browser question with Yes, as a kept answer would.
class YesBox : public IKeptAnswerBox {
 public:
  // Registers itself for as long as it lives. The destructor sets null and not an earlier box, so
  // two of these must not be nested.
  YesBox() { outside::SetKeptAnswerBox(this); }
  ~YesBox() override { outside::SetKeptAnswerBox(nullptr); }
  int Ask(const std::string&, unsigned, const std::string&) override { return IDYES; }
};

// Holds one loaded server with three nodes: 2000 has a registered web page, 3000 is a KT 70
// without an H.323 row, and 2002 has an address with a semicolon in it.
class DeviceWebPage : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    RegisterWebBrowserTables();
    // Must be in place before the first page is opened. Ownership goes to the caller and backends
    // keeps bare pointers, which may be used only while the view is open; their number tells how
    // many views were created.
    CIEView::SetBackendFactory([this] {
      auto fake = std::make_unique<NavigationBackend>();
      backends.push_back(fake.get());
      return fake;
    });
    docfixture::CServerFixture f;
    f.Admin("9001", 3)
        .Node({.number = "2000", .mask = 0x200, .ip = "10.1.2.3"})
        .Node({.number = "3000", .mask = ITEM_KT70, .ip = "10.1.2.5"})
        .Node({.number = "2002", .mask = 0x200, .ip = "10.1.2.3;x"})
        .AnyRow<CH323Data>({{"Number", "2000"}, {"VendorID", "Acme"}})
        .AnyRow<CH323Data>({{"Number", "2002"}, {"VendorID", "Acme"}})
        .AnyRow<CH323RegistrationData>(
            {{"VendorID", "Ignore"},
             {"ProductID", "Ignore"},
             {"VersionID", "Ignore"},
             {"Offset", ":8080/setup"}},
            {{"ProductIndex", 1}, {"NodeTypeMask", 0x200}, {"SupportsWebManagment", 1}});
    auto owned = std::make_unique<CKernelData>();
    // Taken before the move below, since the document then owns the server and owned is empty.
    server = owned.get();
    ASSERT_TRUE(f.Load(*server, "9001"));
    doc.AddServer(std::move(owned));
  }
  // The factory captures this fixture, so it is removed before the fixture goes; the windows are
  // closed first, while everything they use still exists.
  void TearDown() override {
    views.CloseAll();
    CIEView::SetBackendFactory({});
  }
  CNodeSelection Select(ItemType type, const std::string& number) {
    CNodeSelection s;
    s.Add(type, number, server);
    return s;
  }
  // Null when no window is active or the active one is of another class, which is how a test sees
  // that nothing was opened.
  CIEFrame* Frame() { return qobject_cast<CIEFrame*>(views.area.activeSubWindow()); }

  viewhost::ConsoleViewHostFixture views;
  CAdminDoc doc;
  CKernelData* server = nullptr;
  std::vector<NavigationBackend*> backends;
  zlmtest::FakeUserInteraction user;
  YesBox yes;
};

TEST_F(DeviceWebPage, WebManagedNodeOpensInTheWebBrowserWindow) {
  doc.OpenDeviceWebPage(Select(ITEM_DESKTOP, "2000"));
  CIEFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(backends.size(), 1u);
  EXPECT_EQ(backends[0]->urls, QStringList{"http://10.1.2.3:8080/setup"});
  EXPECT_EQ(frame->Animation()->Clip(), CBusyAnimation::kOtherPagesClip);
  // The window is reused; the clip follows the item.
  frame->OpenAnimation(CBusyAnimation::kDevicePagesClip);
  doc.OpenDeviceWebPage(Select(ITEM_DESKTOP, "2000"));
  EXPECT_EQ(backends.size(), 1u);
  EXPECT_EQ(backends[0]->urls.size(), 2);
  EXPECT_EQ(frame->Animation()->Clip(), CBusyAnimation::kOtherPagesClip);
  EXPECT_TRUE(user.boxes.empty());
}

// The address is refused before any window or backend is created, and the user gets exactly one
// message.
TEST_F(DeviceWebPage, HostileAddressOpensNoWindow) {
  doc.OpenDeviceWebPage(Select(ITEM_DESKTOP, "2002"));
  EXPECT_EQ(Frame(), nullptr);
  EXPECT_TRUE(backends.empty());
  EXPECT_EQ(user.boxes.size(), 1u);
}

TEST_F(DeviceWebPage, DisconnectedKtShowsItsPagesWithTheDeviceClip) {
  // A KT 70 that is not connected needs no web server switched on first.
  doc.OpenDeviceWebPage(Select(ITEM_KT70, "3000"));
  ASSERT_EQ(backends.size(), 1u);
  // Node 3000 has no vendor row that could lead to a registration, so the address stands alone,
  // without port or path.
  EXPECT_EQ(backends[0]->urls, QStringList{"http://10.1.2.5"});
  ASSERT_NE(Frame(), nullptr);
  EXPECT_EQ(Frame()->Animation()->Clip(), CBusyAnimation::kDevicePagesClip);
}

}  // namespace
