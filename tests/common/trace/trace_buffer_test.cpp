// Lines in the shared trace buffer, as a viewer sees them, and the client's fall-backs.

#include "TraceTestSupport.h"

using namespace tracetest;

namespace {

// Follows trace lines into the shared buffer, with the test itself playing the viewer. A
// CTraceSharedBuffer is created before dbg_Print or dbg_PrintModule writes, then TakeLines fetches
// what arrived, to be compared with the debugger output that TakeOutput collects. The other cases
// cover a client that has no viewer, finds the buffer full or locked, outlives a viewer or writes
// from several threads.
class TraceBufferTest : public TraceFixture {};

TEST_F(TraceBufferTest, WithoutViewerLinesStillReachTheDebuggerOutput) {
  dbg_Print(0, "alone %d\n", 1);
  const std::vector<std::string> out = TakeOutput();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Parse(out[0])->rest, "TnAdmin-Main         alone 1\n");
}

TEST_F(TraceBufferTest, ViewerReadsTheLinesThatWereWritten) {
  CTraceSharedBuffer viewer;
  ASSERT_TRUE(viewer.Create());
  dbg_SetLevel("DBOut", 8);
  dbg_PrintModule(TRC_DBOUT, 8, "dump %s\n", "row");
  dbg_PrintModule(TRC_DBOUT, 1, "failure\n");
  // No line end is added to such a text: viewer and debugger output both get it as it was passed.
  dbg_PrintModule(TRC_DBOUT, 0, "no line end");
  const std::vector<std::string> out = TakeOutput();
  ASSERT_EQ(out.size(), 3u);

  ASSERT_TRUE(viewer.WaitEvent(5000));
  std::vector<std::string> lines;
  ASSERT_TRUE(viewer.TakeLines(lines, 1000));
  EXPECT_EQ(lines, out);  // the same bytes as the debugger output
  EXPECT_EQ(Parse(lines[2])->rest, "TnAdmin-DBOut        no line end");
}

TEST_F(TraceBufferTest, FullBufferMissesTheLine) {
  CTraceSharedBuffer viewer;
  ASSERT_TRUE(viewer.Create());
  const std::string text(200, 'z');
  bool missed = false;
  int written = 0;
  // The bound of 100 ends the loop if the buffer never reports itself full.
  for (int i = 0; i < 100 && !missed; ++i) {
    dbg_Print(0, "%s\n", text.c_str());
    const std::vector<std::string> out = TakeOutput();
    missed = !out.empty() && out[0] == "Missed a message\n";
    if (!missed) ++written;
  }
  ASSERT_TRUE(missed);
  // The missed line still reaches the debugger output after the notice.
  std::vector<std::string> lines;
  ASSERT_TRUE(viewer.TakeLines(lines, 1000));
  EXPECT_EQ(static_cast<int>(lines.size()), written);
  size_t used = 0;
  for (const std::string& line : lines) {
    EXPECT_EQ(Parse(line)->rest.substr(21), text + "\n");
    // Each line counts one byte more than its text. The checks below bracket the fill level: the
    // stored lines plus 10 bytes fit in kSize, and another line as long as the first would not
    // have.
    used += line.size() + 1;
  }
  EXPECT_LE(used + 10, CTraceSharedBuffer::kSize);
  EXPECT_GT(used + 10 + lines[0].size(), CTraceSharedBuffer::kSize);

  // Emptied by the viewer, the buffer takes lines again.
  dbg_Print(0, "again\n");
  EXPECT_EQ(TakeOutput().size(), 1u);
  lines.clear();
  ASSERT_TRUE(viewer.TakeLines(lines, 1000));
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(TraceBufferTest, BusyBufferTimesOutAfterASecond) {
  CTraceSharedBuffer viewer;
  ASSERT_TRUE(viewer.Create());
  dbg_Print(0, "opens the buffer\n");
  // Uses up the event of the first line, so that the check after the timeout is about the late
  // one.
  viewer.WaitEvent(0);
  TakeOutput();
  ASSERT_TRUE(viewer.Lock(1000));
  const auto start = std::chrono::steady_clock::now();
  dbg_Print(0, "late\n");
  const auto waited = std::chrono::steady_clock::now() - start;
  const std::vector<std::string> out = TakeOutput();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "ERROR!!! Timeout");
  EXPECT_EQ(Parse(out[1])->rest, "TnAdmin-Main         late\n");
  EXPECT_GE(waited, std::chrono::milliseconds(950));
  EXPECT_TRUE(viewer.WaitEvent(0));  // the event was set
  viewer.Unlock();
  std::vector<std::string> lines;
  ASSERT_TRUE(viewer.TakeLines(lines, 1000));
  ASSERT_EQ(lines.size(), 1u);  // only the first line
  EXPECT_NE(lines[0].find("opens the buffer"), std::string::npos);
}

TEST_F(TraceBufferTest, RestartedViewerGetsTheLines) {
  {
    CTraceSharedBuffer first;
    ASSERT_TRUE(first.Create());
    dbg_Print(0, "to the first\n");
    first.Close();
    CTraceSharedBuffer::Unlink();
  }
  CTraceSharedBuffer second;
  ASSERT_TRUE(second.Create());
  // The client has used the first viewer's objects and nothing here tells it to let go of them,
  // yet this line must land in the second viewer's buffer.
  dbg_Print(0, "to the second\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(second.TakeLines(lines, 1000));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("to the second"), std::string::npos);
}

TEST_F(TraceBufferTest, ConcurrentWritersLoseNoLine) {
  CTraceSharedBuffer viewer;
  ASSERT_TRUE(viewer.Create());
  dbg_SetLevel("Main", 3);
  std::atomic<bool> done{false};
  std::vector<std::string> lines;
  std::thread reader([&] {
    while (!done.load()) {
      viewer.WaitEvent(50);
      viewer.TakeLines(lines, 1000);
    }
    // Fetches what was written between the loop's last pass and the setting of done, which follows
    // the join of the writers.
    viewer.TakeLines(lines, 1000);
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 50; ++i) dbg_Print(3, "w%d-%d\n", t, i);
    });
  }
  for (std::thread& w : writers) w.join();
  done.store(true);
  reader.join();
  const std::vector<std::string> out = TakeOutput();
  size_t missed = 0;
  std::vector<long> sequences;
  for (const std::string& text : out) {
    if (text == "Missed a message\n") ++missed;
  }
  // 4 writers with 50 lines each make 200. A line lost to a lock timeout would be neither fetched
  // nor counted as missed, and would fail this sum.
  EXPECT_EQ(lines.size() + missed, 200u);
  for (const std::string& line : lines) {
    auto p = Parse(line);
    ASSERT_TRUE(p) << line;
    sequences.push_back(p->sequence);
  }
  std::sort(sequences.begin(), sequences.end());
  EXPECT_EQ(std::adjacent_find(sequences.begin(), sequences.end()), sequences.end());
}

}  // namespace
