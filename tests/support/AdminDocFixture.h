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

  std::vector<std::unique_ptr<HintView>> views;
};

}  // namespace admindoc
