#include "SUCopy.h"

#include "util/StringTable.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned kTextNoTempPath = 1250;
constexpr unsigned kTextNoDestination = 1251;
constexpr unsigned kTextCreateDestination = 1254;
constexpr unsigned kFormatMessage = 1258;
constexpr unsigned kFormatErrorCode = 1259;

// Fills the printf-style conversions of a table format in order with the given texts.
// Only "%s", "%lu" and "%%" occur in the copy texts; the arguments are never formats.
std::string FillFormat(const std::string& format, const std::string& first,
                       const std::string& second) {
  std::string out;
  int next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < format.size() && (format[end] == 'l' || format[end] == 'h')) ++end;
    if (end >= format.size()) {
      out += format.substr(i);
      break;
    }
    out += next == 0 ? first : second;
    ++next;
    i = end;
  }
  return out;
}

std::string TemporaryRoot() {
  const char* env = std::getenv("TMPDIR");
  std::string root = env && *env ? env : "/tmp";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace

SUCopy::SUCopy() = default;

SUCopy::~SUCopy() = default;

void SUCopy::ReportProgress(uintptr_t wParam, intptr_t lParam) {
  if (m_progressWindow && m_progressMessage != 0)
    m_progressWindow->PostCopyProgress(m_progressMessage, wParam, lParam);
}

bool SUCopy::Run() {
  m_completion.Reset();
  const bool result = Copy();
  m_completion.Set();
  return result;
}

std::string SUCopy::DestinationName(const std::string& source) {
  const size_t cut = source.find_last_of("/\\");
  std::string name = cut == std::string::npos ? source : source.substr(cut + 1);
  if (name == "." || name == "..") name.clear();
  return name;
}

int SUCopy::Percentage(uint64_t done, uint64_t size) {
  const uint64_t hundredth = size / 100;
  if (hundredth == 0) return 100;
  return static_cast<int>(done / hundredth);
}

void SUCopy::ReportPercentage(uint64_t done, uint64_t size, bool capAt100) {
  int percentage = Percentage(done, size);
  if (capAt100 && percentage > 100) percentage = 100;
  if (percentage == m_lastPercentage) return;
  m_lastPercentage = percentage;
  ReportProgress(static_cast<uintptr_t>(percentage), 0);
}

bool SUCopy::PrepareDestination(bool allowTemp) {
  if (m_destination.empty()) {
    if (!allowTemp) {
      Fail(kTextNoDestination, 0ul);
      return false;
    }
    // A folder of our own per run: in a shared temporary folder another user could plant
    // the file that the agent would then take for its download and run.
    std::string pattern = TemporaryRoot() + "/SUCopy-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      Fail(kTextNoTempPath, static_cast<unsigned long>(errno));
      return false;
    }
    m_temporaryFolder = pattern;
    m_destination = pattern + "/";
  }
  const std::string name = DestinationName(m_source);
  if (name.empty()) {
    Fail(kTextCreateDestination, static_cast<unsigned long>(EINVAL));
    return false;
  }
  m_destination += name;
  return true;
}

int SUCopy::OpenDestinationFile(const std::string& path, unsigned mode) {
  if (UsesTemporaryFolder())
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  // Non-blocking so that a FIFO under the name cannot hold the copy; truncated only once it
  // is known to be a plain file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = errno ? errno : EINVAL;
    close(fd);
    errno = S_ISREG(st.st_mode) ? error : EINVAL;
    return -1;
  }
  // A new file needs no truncation (and some file systems flush a truncated file on close).
  if ((st.st_size > 0 && ftruncate(fd, 0) != 0) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void SUCopy::Fail(unsigned textId, unsigned long errorCode) {
  m_errorText =
      FillFormat(LoadResString(kFormatErrorCode), LoadResString(textId), std::to_string(errorCode));
  ReportProgress(0, kCopyFailed);
}

void SUCopy::Fail(unsigned textId, const std::string& message) {
  m_errorText = FillFormat(LoadResString(kFormatMessage), LoadResString(textId), message);
  ReportProgress(0, kCopyFailed);
}
