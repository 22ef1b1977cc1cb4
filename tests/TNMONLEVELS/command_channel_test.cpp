/*
 * Checks the command protocol in three layers: the bytes of a message, the reader that joins
 * messages from a stream, and the channel over a socket. The reader tests use ChunkedStream in
 * place of a socket, so they decide where each read is cut. The channel tests connect to a
 * CMonitorStandIn, and what it sends reaches a handler that stores it in received. Test and
 * handler share that list under a mutex, and results are awaited with WaitUntil.
 */
#include "CCommandChannel.h"
#include "CCommandReader.h"
#include "CMonitorStandIn.h"
#include "DebugCommandHeader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(static_cast<uint8_t>(b));
  return out;
}

TEST(DebugCommandBytes, ModuleListRequestIsHeaderOnly) {
  EXPECT_EQ(DebugCommandHeader::BuildModuleListRequest(),
            Bytes({0xCD, 0xAB, 0xBE, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DebugCommandBytes, SetLevelCarriesTextAndZero) {
  // The length field counts the closing zero: 12 characters plus 1 make 13, or 0x0D, and with the
  // 16 header bytes the message has 29.
  std::vector<uint8_t> expected =
      Bytes({0xCD, 0xAB, 0xB3, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0D, 0x00});
  const char* text = "Core\\Net;3;2";
  expected.insert(expected.end(), text, text + 12);
  expected.push_back(0);
  const std::vector<uint8_t> message = DebugCommandHeader::BuildSetLevel("Core\\Net;3;2");
  EXPECT_EQ(message.size(), 29u);
  EXPECT_EQ(message, expected);
}

TEST(DebugCommandBytes, HeaderFieldsAreLittleEndian) {
  const std::vector<uint8_t> raw = Bytes({0xCD, 0xAB, 0x01, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55,
                                          0x66, 0x77, 0x88, 0x99, 0xAA, 0xFF, 0xFF});
  // The lowest byte comes first, so 01 02 reads as 0x0201 and 11 22 33 44 as 0x44332211.
  const DebugCommandHeader h = DebugCommandHeader::Decode(raw.data());
  EXPECT_EQ(h.Magic, 0xABCD);
  EXPECT_EQ(h.Command, 0x0201);
  EXPECT_EQ(h.Param1, 0x44332211u);
  EXPECT_EQ(h.Param2, 0x88776655u);
  EXPECT_EQ(h.Param3, 0xAA99);
  EXPECT_EQ(h.ExtraLen, 0xFFFF);
  uint8_t again[16];
  h.Encode(again);
  EXPECT_EQ(std::vector<uint8_t>(again, again + 16), raw);
}

// A stream that hands out pre-cut chunks and records how much the reader asked for.
struct ChunkedStream {
  std::deque<std::vector<uint8_t>> chunks;
  std::vector<std::size_t> asked;

  // The returned function points to this stream, which must therefore outlive the reader.
  CCommandReader::RecvFunction Recv() {
    return [this](void* buffer, std::size_t size) -> ssize_t {
      asked.push_back(size);
      if (chunks.empty()) return 0;
      std::vector<uint8_t>& chunk = chunks.front();
      // One call never crosses a chunk border, so the reader sees a short read there. Bytes it did
      // not ask for stay in front for the next call.
      const std::size_t n = std::min(size, chunk.size());
      std::memcpy(buffer, chunk.data(), n);
      chunk.erase(chunk.begin(), chunk.begin() + static_cast<long>(n));
      if (chunk.empty()) chunks.pop_front();
      return static_cast<ssize_t>(n);
    };
  }
};

TEST(CommandReader, JoinsHeaderSplitOverSeveralReads) {
  const std::vector<uint8_t> message = DebugCommandHeader::BuildSetLevel("A\\b;1;1");
  ChunkedStream stream;
  // The 24 bytes are cut into 5, 7 and 12. The last chunk serves two reads: the 4 header bytes
  // still missing and the 8 bytes of the body.
  stream.chunks = {{message.begin(), message.begin() + 5},
                   {message.begin() + 5, message.begin() + 12},
                   {message.begin() + 12, message.end()}};
  CCommandReader reader(stream.Recv(), 7);
  std::vector<uint8_t> out;
  ASSERT_TRUE(reader.ReadMessage(out));
  EXPECT_EQ(out, message);
  // Only the missing bytes are asked for: 16, then 11, then 4 header bytes, then the body.
  EXPECT_EQ(stream.asked, (std::vector<std::size_t>{16, 11, 4, message.size() - 16}));
}

TEST(CommandReader, ReadsLargestMessageWhole) {
  // 65535 is the most the 16-bit ExtraLen can hold.
  const std::vector<uint8_t> extra(65535, 'x');
  const std::vector<uint8_t> message = DebugCommandHeader::BuildMessage(DBGCMD_MODULE_LIST, extra);
  ASSERT_EQ(message.size(), 65551u);
  ChunkedStream stream;
  stream.chunks = {message};
  CCommandReader reader(stream.Recv(), 7);
  std::vector<uint8_t> out;
  ASSERT_TRUE(reader.ReadMessage(out));
  EXPECT_EQ(out, message);
}

TEST(CommandReader, PeerClosingMidMessageFailsAndNextReadStartsWithHeader) {
  const std::vector<uint8_t> first = DebugCommandHeader::BuildSetLevel("A\\b;1;1");
  const std::vector<uint8_t> second = DebugCommandHeader::BuildModuleListRequest();
  ChunkedStream stream;
  stream.chunks = {{first.begin(), first.begin() + 20}};
  CCommandReader reader(stream.Recv(), 7);
  std::vector<uint8_t> out;
  EXPECT_FALSE(reader.ReadMessage(out));  // the stream ends after 20 bytes
  stream.chunks = {second};
  // The 20 bytes were a whole header and 4 of 8 body bytes. That partial message must be
  // forgotten, or the first 4 bytes of second would be taken for the rest of it.
  ASSERT_TRUE(reader.ReadMessage(out));
  EXPECT_EQ(out, second);
}

// The channel against the stand-in on a loopback address.
class CommandChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(monitor.Start("127.0.0.2")); }

  // The handler captures the fixture, so the channel must go first; as a local variable of the
  // test body it does.
  std::unique_ptr<CCommandChannel> MakeChannel() {
    return std::make_unique<CCommandChannel>(monitor.Port(),
                                             [this](const std::vector<uint8_t>& message) {
                                               std::lock_guard<std::mutex> lock(mutex);
                                               received.push_back(message);
                                               return true;
                                             });
  }

  std::size_t ReceivedCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return received.size();
  }

  // Polls every 5 ms and gives up after 60 seconds. The mutex must not be held here, because
  // conditions call ReceivedCount, which locks it, and one thread cannot lock a std::mutex twice.
  bool WaitUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  CMonitorStandIn monitor;
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> received;
};

TEST_F(CommandChannelTest, RequestReachesMonitorAndAnswerReachesHandler) {
  monitor.SetModuleList("A*b:1:1;#");
  auto channel = MakeChannel();
  ASSERT_TRUE(channel->Connect("127.0.0.2", 3, 50));
  EXPECT_EQ(channel->RequestModules(), 16);
  ASSERT_TRUE(WaitUntil([&] { return ReceivedCount() == 1; }));
  EXPECT_EQ(monitor.ModuleListRequests(), 1);
  EXPECT_EQ(DebugCommandHeader::Decode(received[0].data()).Command, DBGCMD_MODULE_LIST);
}

TEST_F(CommandChannelTest, OtherCommandsAreHandedOnAndReadingGoesOn) {
  monitor.SetModuleList("");
  auto channel = MakeChannel();
  ASSERT_TRUE(channel->Connect("127.0.0.2", 3, 50));
  channel->RequestModules();
  ASSERT_TRUE(WaitUntil([&] { return ReceivedCount() == 1; }));
  ASSERT_TRUE(monitor.SendRaw(DebugCommandHeader::BuildSetLevel("X\\y;1;1")));
  ASSERT_TRUE(monitor.SendRaw(DebugCommandHeader::BuildMessage(4711, {1, 2, 3})));
  ASSERT_TRUE(WaitUntil([&] { return ReceivedCount() == 3; }));
  EXPECT_TRUE(channel->ReceiveThreadRunning());
}

TEST_F(CommandChannelTest, WrongMagicEndsReceiveThread) {
  monitor.SetModuleList("");
  auto channel = MakeChannel();
  ASSERT_TRUE(channel->Connect("127.0.0.2", 3, 50));
  channel->RequestModules();
  ASSERT_TRUE(WaitUntil([&] { return ReceivedCount() == 1; }));
  std::vector<uint8_t> bad = DebugCommandHeader::BuildModuleListRequest();
  // Changes the magic from 0xABCD to 0xABCE and nothing else.
  bad[0] = 0xCE;
  ASSERT_TRUE(monitor.SendRaw(bad));
  ASSERT_TRUE(WaitUntil([&] { return !channel->ReceiveThreadRunning(); }));
  // Checked after the thread has ended, so no late handler call can raise the count.
  EXPECT_EQ(ReceivedCount(), 1u);
}

TEST_F(CommandChannelTest, StopWakesBlockedReceive) {
  monitor.SetModuleList("");
  auto channel = MakeChannel();
  ASSERT_TRUE(channel->Connect("127.0.0.2", 3, 50));
  channel->RequestModules();
  // With the only answer in, no more bytes come, so the thread has to wait in its receive until
  // Stop wakes it.
  ASSERT_TRUE(WaitUntil([&] { return ReceivedCount() == 1; }));
  ASSERT_TRUE(channel->ReceiveThreadRunning());
  channel->Stop();  // returns only after the thread has ended
  EXPECT_FALSE(channel->ReceiveThreadRunning());
  EXPECT_EQ(channel->Send(DebugCommandHeader::BuildModuleListRequest()), -1);
}

TEST_F(CommandChannelTest, RefusedConnectTriesThreeTimes) {
  CMonitorStandIn closed;
  ASSERT_TRUE(closed.Start("127.0.0.2"));
  const uint16_t port = closed.Port();
  closed.Stop();  // nothing listens there any more
  CCommandChannel channel(port, nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(channel.Connect("127.0.0.2", 3, 100));
  // Three tries at 100 ms each make 300 ms, so the pause follows the last try too; pausing only
  // between tries would give 200.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

}  // namespace
