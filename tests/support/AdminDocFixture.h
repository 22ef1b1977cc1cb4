#pragma once

// AdminDocServer.h with a view that records every hint of each document.

#include "AdminDocServer.h"
#include "CView.h"

namespace admindoc {

// Records the hints a view gets, with the server each is about.
class HintView : public CView {
 public:
  struct Hint {
    int hint;
    CObject* object;
    bool serverInDocument;
  };
  void OnUpdate(CView*, int hint, CObject* object) override {
    auto* doc = static_cast<CAdminDoc*>(GetDocument());
    hints.push_back(
        {hint, object, doc && doc->IndexOfServerPtr(dynamic_cast<CKernelData*>(object)) >= 0});
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const Hint& h : hints) codes.push_back(h.hint);
    return codes;
  }
  std::vector<Hint> hints;
};

class AdminDocServerTest : public AdminDocServerBase {
 protected:
  void TearDown() override {
    AdminDocServerBase::TearDown();
    views.clear();
  }
  // A new document with a hint-recording view.
  CAdminDoc& NewDoc() {
    CAdminDoc& doc = NewDocument();
    views.push_back(std::make_unique<HintView>());
    doc.AddView(views.back().get());
    return doc;
  }
  HintView& ViewOf(size_t index = 0) { return *views[index]; }
  // A new document logged in to the stand-in as the user; its one server, null (with a
  // failure) when the log-in did not complete.
  CKernelData* LogInNewDoc(CAdminDoc*& doc, const std::string& user = "admin",
                           const std::string& password = "admin") {
    doc = &NewDoc();
    prompt.Answer(Login(user, password));
    doc->OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    EXPECT_EQ(doc->GetServerCount(), 1);
    if (doc->GetServerCount() != 1) return nullptr;
    CKernelData* server = doc->GetServers().back();
    EXPECT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
    return LoggedIn(server) ? server : nullptr;
  }
  // The stand-in's record since the last clear, split into its entries; those that begin with
  // the prefix.
  std::vector<std::string> RecordedEntries(const std::string& prefix = {}) {
    const std::string all = zlm->Control("recorded");
    std::vector<std::string> out;
    for (size_t at = all.find('['); at != std::string::npos; at = all.find('[', at + 1)) {
      std::string entry = all.substr(at + 1, all.find(']', at) - at - 1);
      if (entry.rfind(prefix, 0) == 0) out.push_back(std::move(entry));
    }
    return out;
  }

  std::vector<std::unique_ptr<HintView>> views;
};

}  // namespace admindoc
