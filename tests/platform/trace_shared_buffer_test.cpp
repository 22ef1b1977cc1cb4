// The shared trace buffer's layout and the viewer's side of it.

#include "TraceSharedBuffer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The objects have system-wide names, so the process id goes into the suffix and two test runs at
// the same time do not share a buffer.
class TraceSharedBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string suffix = "_zlmbuf_" + std::to_string(getpid());
    setenv("ZLM_TRACE_NAME_SUFFIX", suffix.c_str(), 1);
    // The suffix must be set first, because the object names are built from it. TearDown keeps the
    // same rule in reverse: it unlinks while the suffix is still set.
    CTraceSharedBuffer::Unlink();
  }
  void TearDown() override {
    CTraceSharedBuffer::Unlink();
    unsetenv("ZLM_TRACE_NAME_SUFFIX");
  }

  // The raw bytes of the shared object, read through a mapping of our own.
  static std::vector<uint8_t> RawBytes() {
    // On failure the result is an empty vector, so a caller must check the size before indexing.
    // Closing the descriptor early is fine, since a mapping outlives the descriptor it was made
    // from.
    const std::string name = CTraceSharedBuffer::ObjectName(CTraceSharedBuffer::kBufferBaseName);
    const int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) return {};
    void* p = mmap(nullptr, CTraceSharedBuffer::kSize, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return {};
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(p),
                               static_cast<uint8_t*>(p) + CTraceSharedBuffer::kSize);
    munmap(p, CTraceSharedBuffer::kSize);
    return bytes;
  }
};

TEST_F(TraceSharedBufferTest, NamesCarryTheSuffix) {
  // A slash inside the suffix is dropped, so "_a/b" ends the name as "_ab". A shared memory name
  // should have just its leading slash.
  setenv("ZLM_TRACE_NAME_SUFFIX", "_a/b", 1);
  EXPECT_EQ(CTraceSharedBuffer::ObjectName(CTraceSharedBuffer::kBufferBaseName),
            "/DEBUG_STRING_BUFFER_ab");
  unsetenv("ZLM_TRACE_NAME_SUFFIX");
  EXPECT_EQ(CTraceSharedBuffer::ObjectName(CTraceSharedBuffer::kSemaphoreBaseName),
            "/DEBUG_STRING_SEMAPHORE");
  EXPECT_EQ(CTraceSharedBuffer::ObjectName(CTraceSharedBuffer::kEventBaseName),
            "/DEBUG_STRING_EVENT");
}

TEST_F(TraceSharedBufferTest, WriterOpensOnlyWhatTheViewerCreated) {
  CTraceSharedBuffer writer;
  // The writer never creates the objects. Without a viewer Open fails, and Append then answers
  // NotOpen instead of waiting its 10 ms.
  EXPECT_FALSE(writer.Open());
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(writer.Append("x", 1, 10), CTraceSharedBuffer::AppendResult::NotOpen);

  CTraceSharedBuffer viewer;
  ASSERT_TRUE(viewer.Create());
  struct stat st {};
  const std::string path =
      "/dev/shm" + CTraceSharedBuffer::ObjectName(CTraceSharedBuffer::kBufferBaseName);
  // Linux shows shared memory objects as files under /dev/shm, so stat can check the size and that
  // nobody but the owner has access.
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(static_cast<size_t>(st.st_size), CTraceSharedBuffer::kSize);
  EXPECT_TRUE(writer.Open());
}

TEST_F(TraceSharedBufferTest, LinesFollowEachOtherWithTheirNul) {
  CTraceSharedBuffer viewer;
  ASSERT_TRUE(viewer.Create());
  CTraceSharedBuffer writer;
  ASSERT_TRUE(writer.Open());
  EXPECT_FALSE(viewer.WaitEvent(0));
  ASSERT_EQ(writer.Append("abc\n", 4, 1000), CTraceSharedBuffer::AppendResult::Written);
  ASSERT_EQ(writer.Append("de", 2, 1000), CTraceSharedBuffer::AppendResult::Written);

  const std::vector<uint8_t> raw = RawBytes();
  ASSERT_EQ(raw.size(), CTraceSharedBuffer::kSize);
  // The first four bytes are the count in use, lowest byte first. "abc\n" takes 4 + 1 bytes and
  // "de" takes 2 + 1, which makes 8. The 13 bytes compared are the count, those 8, and one more
  // zero after the last line.
  const std::vector<uint8_t> expected = {8, 0, 0, 0, 'a', 'b', 'c', '\n', 0, 'd', 'e', 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.begin() + 13), expected);
  EXPECT_EQ(viewer.BytesInUse(), 8u);

  EXPECT_TRUE(viewer.WaitEvent(1000));
  EXPECT_FALSE(viewer.WaitEvent(0));  // two settings, one wake-up
  std::vector<std::string> lines;
  ASSERT_TRUE(viewer.TakeLines(lines, 1000));
  EXPECT_EQ(lines, (std::vector<std::string>{"abc\n", "de"}));
  EXPECT_EQ(viewer.BytesInUse(), 0u);
  // Offset 4 is where the text starts. Taking the lines zeroes that byte as well as the count, so
  // the text also reads as empty.
  EXPECT_EQ(RawBytes()[4], 0);
}

TEST_F(TraceSharedBufferTest, FullBufferAndBusySemaphore) {
  CTraceSharedBuffer viewer;
  ASSERT_TRUE(viewer.Create());
  CTraceSharedBuffer writer;
  ASSERT_TRUE(writer.Open());
  // A line fits while in use + length + 10 stays within 4096: after 4 lines of 1000 + 1,
  // 82 characters fit and 83 do not.
  const std::string big(1000, 'b');
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(writer.Append(big.data(), big.size(), 1000),
              CTraceSharedBuffer::AppendResult::Written);
  }
  // Four lines use 4 * 1001 = 4004 bytes. 4004 + 83 + 10 = 4097 is one too many, while 4004 + 82 +
  // 10 = 4096 just fits. That line adds 83 bytes with its NUL, which gives the 4087 checked below.
  EXPECT_EQ(writer.Append(big.data(), 83, 1000), CTraceSharedBuffer::AppendResult::Full);
  EXPECT_EQ(writer.Append(big.data(), 82, 1000), CTraceSharedBuffer::AppendResult::Written);
  EXPECT_EQ(viewer.BytesInUse(), 4087u);
  EXPECT_EQ(writer.Append("x", 1, 1000), CTraceSharedBuffer::AppendResult::Full);

  // While the viewer holds the semaphore, the writer cannot get in and gives up after its 50 ms.
  ASSERT_TRUE(viewer.Lock(1000));
  viewer.WaitEvent(0);  // drop the wake-ups of the writes above
  EXPECT_EQ(writer.Append("x", 1, 50), CTraceSharedBuffer::AppendResult::Timeout);
  EXPECT_TRUE(viewer.WaitEvent(0));  // a time-out wakes the viewer too
  viewer.Unlock();
}

TEST_F(TraceSharedBufferTest, RemovedObjectsMakeTheWriterStale) {
  CTraceSharedBuffer viewer;
  ASSERT_TRUE(viewer.Create());
  CTraceSharedBuffer writer;
  ASSERT_TRUE(writer.Open());
  EXPECT_FALSE(writer.IsStale());
  // Unlinking removes just the names, and a writer that has the objects open keeps its mapping. It
  // would go on writing where no new viewer looks, so it has to ask IsStale.
  CTraceSharedBuffer::Unlink();
  EXPECT_TRUE(writer.IsStale());
}

TEST_F(TraceSharedBufferTest, ViewerTakesOverASemaphoreLeftTaken) {
  {
    CTraceSharedBuffer dead;
    ASSERT_TRUE(dead.Create());
    ASSERT_TRUE(dead.Lock(1000));
    // Closed without unlocking, as a viewer that died.
  }
  CTraceSharedBuffer viewer;
  // Create must make the semaphore available again although the old one was left taken. Otherwise
  // the Append below would run into its 1000 ms limit and return Timeout.
  ASSERT_TRUE(viewer.Create());
  CTraceSharedBuffer writer;
  ASSERT_TRUE(writer.Open());
  EXPECT_EQ(writer.Append("ok", 2, 1000), CTraceSharedBuffer::AppendResult::Written);
}

}  // namespace
