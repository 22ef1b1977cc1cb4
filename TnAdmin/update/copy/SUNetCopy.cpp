#include "SUNetCopy.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned kTextOpenSource = 1252;
constexpr unsigned kTextSourceSize = 1253;
constexpr unsigned kTextCreateDestination = 1254;

// Transfers are larger than the logical block; notifications stay those of 4096-byte blocks.
constexpr size_t kChunkSize = 256 * kCopyBlockSize;

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Moves up to size bytes from source to destination at their current offsets: in the
// kernel where the file systems allow it, else through the buffer. Stops short only at the
// end of the source or on failure (failedText and error set).
uint64_t TransferChunk(int source, int destination, char* buffer, size_t size, bool& inKernel,
                       unsigned& failedText, int& error) {
  size_t total = 0;
  while (total < size) {
    if (inKernel) {
      const ssize_t n = copy_file_range(source, nullptr, destination, nullptr, size - total, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
            errno == ETXTBSY) {
          inKernel = false;
          continue;
        }
        error = errno;
        failedText = (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) ? 1254 : 1252;
        break;
      }
      if (n == 0) break;
      total += static_cast<size_t>(n);
      continue;
    }
    const ssize_t n = read(source, buffer, size - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      failedText = 1252;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(destination, buffer, static_cast<size_t>(n))) {
      error = errno;
      failedText = 1254;
      break;
    }
    total += static_cast<size_t>(n);
  }
  return total;
}

bool LockRange(int fd, short type, uint64_t start, uint64_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(start);
  range.l_len = static_cast<off_t>(length);
  while (fcntl(fd, F_SETLKW, &range) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }
  // 0, or the errno of a failed close.
  int Close() {
    if (m_fd < 0) return 0;
    const int result = close(m_fd);
    m_fd = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int m_fd;
};

}  // namespace

bool SUNetCopy::IsSameFile(const std::string& source, const std::string& destination) {
  struct stat from {};
  struct stat to {};
  if (stat(source.c_str(), &from) != 0 || lstat(destination.c_str(), &to) != 0) return false;
  return from.st_size == to.st_size && from.st_mtim.tv_sec == to.st_mtim.tv_sec &&
         from.st_mtim.tv_nsec == to.st_mtim.tv_nsec && from.st_mode == to.st_mode;
}

bool SUNetCopy::Copy() {
  SetCancel(false);
  ResetPercentage();
  if (!PrepareDestination(true)) return false;

  // The private temporary folder was empty a moment ago: nothing there can be skipped.
  if (!UsesTemporaryFolder() && IsSameFile(m_source, m_destination)) {
    ReportProgress(kCopyDone, 0);
    return true;
  }

  FileDescriptor source(open(m_source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat sourceStatus {};
  if (source.get() < 0) {
    Fail(kTextOpenSource, static_cast<unsigned long>(errno));
    return false;
  }
  if (fstat(source.get(), &sourceStatus) != 0) {
    Fail(kTextSourceSize, static_cast<unsigned long>(errno));
    return false;
  }
  if (!S_ISREG(sourceStatus.st_mode)) {
    Fail(kTextOpenSource, static_cast<unsigned long>(EINVAL));
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(sourceStatus.st_size);
  if (size == 0) {
    Fail(kTextSourceSize, 0ul);
    return false;
  }
  FileDescriptor destination(OpenDestinationFile(m_destination, sourceStatus.st_mode & 0777));
  if (destination.get() < 0) {
    Fail(kTextCreateDestination, static_cast<unsigned long>(errno));
    return false;
  }

  std::unique_ptr<char[]> buffer(new char[kChunkSize]);
  bool inKernel = true;
  uint64_t position = 0;  // bytes written before the current chunk
  uint64_t copied = 0;    // end of the last logical block taken
  for (;;) {
    unsigned failedText = 0;
    int error = 0;
    if (!LockRange(destination.get(), F_WRLCK, position, kChunkSize)) {
      Fail(kTextCreateDestination, static_cast<unsigned long>(errno));
      return false;
    }
    const uint64_t count = TransferChunk(source.get(), destination.get(), buffer.get(), kChunkSize,
                                         inKernel, failedText, error);
    LockRange(destination.get(), F_UNLCK, position, kChunkSize);
    if (failedText != 0) {
      // A failed read must not pass for the end of the file.
      Fail(failedText, static_cast<unsigned long>(error));
      return false;
    }
    // The logical blocks of this chunk; done is what was written before each block.
    bool more = true;
    uint64_t offset = 0;
    do {
      const uint64_t block = std::min<uint64_t>(kCopyBlockSize, count - offset);
      ReportPercentage(position + offset, size, false);
      offset += block;
      copied = position + offset;
      if (block != kCopyBlockSize || IsCancelled()) more = false;
    } while (more && offset < count);
    if (!more) break;
    position += count;
    if (count < kChunkSize) {
      // The end came after a whole block: the next read returns nothing and still counts.
      ReportPercentage(position, size, false);
      break;
    }
  }

  // Only the blocks taken before a cancel stay (a cancelled copy leaves its partial file).
  if (IsCancelled() && ftruncate(destination.get(), static_cast<off_t>(copied)) != 0) copied = 0;
  const int closeError = destination.Close();
  source.Close();
  if (closeError != 0) {
    Fail(kTextCreateDestination, static_cast<unsigned long>(closeError));
    return false;
  }
  if (IsCancelled()) return true;
  ReportProgress(kCopyDone, 0);
  return true;
}
