// The frames attached to a server: each once, in the order attached, and a hint reaches every
// frame still attached when its turn comes, whatever the frames before it did.

#include "CKernelData.h"
#include "DocumentHints.h"
#include "IDocumentUpdateTarget.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Frame : IDocumentUpdateTarget {
  Frame(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  void OnDocumentUpdate(int hint, CKernelData*) override {
    log.push_back(name + ":" + std::to_string(hint));
    if (react) react();
  }
  std::vector<std::string>& log;
  std::string name;
  std::function<void()> react;
};

TEST(KernelDataFrames, EachFrameOnceAndHintsToThoseStillAttached) {
  std::vector<std::string> log;
  CKernelData server;
  Frame a(log, "a"), b(log, "b"), c(log, "c");
  EXPECT_EQ(server.AttachView(&a), 0);
  EXPECT_EQ(server.AttachView(&b), 1);
  EXPECT_EQ(server.AttachView(&a), 0);  // already there
  EXPECT_EQ(server.AttachView(&c), 2);
  ASSERT_EQ(server.Frames().size(), 3u);

  // a closes itself (detaches) and takes b along; c still gets the hint.
  a.react = [&] {
    server.DetachView(&a);
    server.DetachView(&b);
  };
  server.NotifyViews(HINT_SERVER_REMOVED, &server);
  EXPECT_EQ(log, (std::vector<std::string>{"a:2", "c:2"}));
  EXPECT_EQ(server.Frames(), (std::vector<IDocumentUpdateTarget*>{&c}));
  server.DetachView(&b);  // not attached: nothing
  EXPECT_EQ(server.Frames().size(), 1u);
}

}  // namespace
