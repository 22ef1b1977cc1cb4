/*
 * Copies one file from or to an FTP server over a single libcurl handle, used for the logon, the
 * size query and the transfer in turn. Copy logs on, settles the destination path and runs
 * Download or Upload, whose callbacks move the bytes through a Transfer on the stack and report
 * progress per 4096-byte block. The options stay on the handle between steps, so each step sets
 * those it depends on and takes back pointers to its locals. A repeated run needs SetDestination
 * again, because the folder is turned into a file path in place.
 */
#include "SUFtpCopy.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// String table ids for Fail, whose second argument picks the format: a number is shown as an error
// code, a string as a message.
constexpr unsigned kTextOpenSource = 1252;
constexpr unsigned kTextSourceSize = 1253;
constexpr unsigned kTextCreateDestination = 1254;
constexpr unsigned kTextRemoteMissing = 1255;
constexpr unsigned kTextTransfer = 1256;
constexpr unsigned kTextLogon = 1257;

// libcurl's global setup must come before the first handle; call_once makes copies starting on
// several threads wait until it has finished.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* Handle(void* connection) { return static_cast<CURL*>(connection); }

// The logon and the size query transfer nothing; what libcurl reports about them is dropped.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Size asked of libcurl for its receive buffer; progress is still counted in blocks of
// kCopyBlockSize.
constexpr long kTransferBufferSize = 256 * 1024;

// A host name or an address: nothing that could change what the URL names.
bool IsAcceptableHost(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host) {
    // Characters such as "/", "@", "?" and "#" are refused because they would end the host part or
    // start another part of the URL. The colon is let through for IPv6 addresses.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_' || c == ':';
    if (!ok) return false;
  }
  return true;
}

// Percent-encodes every byte outside the unreserved URL characters, so "a b#1" becomes
// "a%20b%231". The bytes are taken as unsigned: with a signed char, a value from 0x80 up would
// give a negative index into kHex.
std::string EncodeSegment(const std::string& segment) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : segment) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

// State of one transfer, handed to the static callbacks as their context. The total counts bytes
// moved so far; error keeps the errno of a failed local read or write, which libcurl's result code
// would not tell.
struct SUFtpCopy::Transfer {
  SUFtpCopy* self;
  int fd;
  uint64_t size;
  uint64_t total = 0;
  int error = 0;
};

SUFtpCopy::SUFtpCopy(bool download, const std::string& server, const std::string& user,
                     const std::string& password)
    : m_server(server), m_user(user), m_password(password), m_download(download) {}

SUFtpCopy::~SUFtpCopy() {
  if (m_connection) curl_easy_cleanup(Handle(m_connection));
  m_connection = nullptr;
  // Writing through a volatile pointer keeps the compiler from dropping the overwrite of a string
  // that is about to be destroyed.
  volatile char* secret = m_password.data();
  for (size_t i = 0; i < m_password.size(); ++i) secret[i] = 0;
}

// Checks every element, not just the last: "pub/../a.bin" has a usable file name but is refused
// for its "..". A path ending in a separator fails at once, as it has no last element. Empty
// elements in between are accepted.
bool SUFtpCopy::IsAcceptableRemoteName(const std::string& path) {
  if (DestinationName(path).empty()) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    const std::string element = path.substr(start, end - start);
    if (element == "." || element == "..") return false;
    start = end + 1;
  }
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

bool SUFtpCopy::Copy() {
  // A cancel set before this point is dropped; only one made during the run counts.
  SetCancel(false);
  ResetPercentage();
  // The logon comes before the destination, so a failed logon leaves no temporary folder behind.
  // Only a download may do without a given folder.
  if (!Connect()) return false;
  if (!PrepareDestination(m_download)) return false;
  if (m_download) return Download(m_source, m_destination);
  return Upload(m_source, m_destination);
}

std::string SUFtpCopy::TransportMessage(int code) const {
  // libcurl's error buffer keeps the first note of a transfer, which may be a step it went
  // past; the result code is the transfer's own error, the server's refusal its detail.
  std::string text = curl_easy_strerror(static_cast<CURLcode>(code));
  // FTP replies from 400 up are refusals; lower ones would add nothing to the error and are left
  // out.
  long reply = 0;
  if (m_connection &&
      curl_easy_getinfo(Handle(m_connection), CURLINFO_RESPONSE_CODE, &reply) == CURLE_OK &&
      reply >= 400)
    text += " (server reply " + std::to_string(reply) + ")";
  return text;
}

bool SUFtpCopy::SetRemote(const std::string& path) {
  CURL* curl = Handle(m_connection);
  std::string host = m_server;
  if (!IsAcceptableHost(host)) return false;
  // An IPv6 address needs brackets, or its colons would be read as the start of the port: "::1"
  // becomes "[::1]".
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  // Remote names use "/"; a name given with "\" means the same folders.
  std::string remote = path;
  for (char& c : remote)
    if (c == '\\') c = '/';
  // Control characters are refused because a line break ends a command on the FTP control
  // connection.
  for (unsigned char c : remote)
    if (c < 0x20 || c == 0x7f) return false;
  std::string url = "ftp://" + host + ":" + std::to_string(m_port) + "/";
  size_t start = 0;
  if (!remote.empty() && remote[0] == '/') {
    url += "%2F";  // an absolute path on the server
    start = 1;
  }
  bool first = true;
  while (start < remote.size()) {
    size_t end = remote.find('/', start);
    if (end == std::string::npos) end = remote.size();
    if (!first) url += '/';
    url += EncodeSegment(remote.substr(start, end - start));
    first = false;
    start = end + 1;
  }
  return curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK;
}

// Sets the options that hold for the whole run, then performs a request without a body on the
// empty path, which logs on and moves no file. An existing handle is reused, and libcurl keeps its
// connection open for the size query and the transfer.
bool SUFtpCopy::Connect() {
  GlobalInit();
  if (!m_connection) m_connection = curl_easy_init();
  CURL* curl = Handle(m_connection);
  if (!curl) {
    Fail(kTextLogon, std::string(curl_easy_strerror(CURLE_FAILED_INIT)));
    return false;
  }
  // Without this, libcurl may use signals for timeouts, which does not suit a copy running on its
  // own thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.c_str());
  // Active mode: the server connects back to the address the control connection uses.
  curl_easy_setopt(curl, CURLOPT_FTPPORT, m_localAddress.empty() ? "-" : m_localAddress.c_str());
  if (!m_localAddress.empty()) curl_easy_setopt(curl, CURLOPT_INTERFACE, m_localAddress.c_str());
  curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
  // The full path goes into the file command itself, with no change of folder before it.
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectTimeout.count()));
  // In active mode this limits the wait for the server to connect back. The option takes
  // milliseconds, so 30 seconds become 30000.
  curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS,
                   static_cast<long>(m_connectTimeout.count()) * 1000L);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                   static_cast<long>(m_stallTimeout.count()));
  // Together with the next option: a transfer slower than one byte per second for the whole stall
  // time is given up.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_stallTimeout.count()));
  // libcurl calls the progress function only when this is off, and TransferInfo needs those calls
  // to see a cancel.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &SUFtpCopy::TransferInfo);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kTransferBufferSize);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Discard);
  // Without a write function libcurl would print received data to standard output.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (!SetRemote({})) {
    Fail(kTextLogon, std::string(curl_easy_strerror(CURLE_URL_MALFORMAT)));
    return false;
  }
  const CURLcode result = curl_easy_perform(curl);
  if (result != CURLE_OK) {
    Fail(kTextLogon, TransportMessage(result));
    return false;
  }
  return true;
}

// A non-zero return makes libcurl abort. It is also called while no data arrives, so a cancel need
// not wait for the next block.
int SUFtpCopy::TransferInfo(void* context, long long, long long, long long, long long) {
  return static_cast<SUFtpCopy*>(context)->IsCancelled() ? 1 : 0;
}

// Returns false once a cancel is requested. The cap matters because the percentage divides by a
// rounded-down hundredth: for 8192 bytes that is 81, and 8192 / 81 would give 101.
bool SUFtpCopy::BlockDone(uint64_t total, uint64_t size) {
  ReportPercentage(total, size, true);
  return !IsCancelled();
}

bool SUFtpCopy::GetRemoteSize(const std::string& path, uint64_t& size) {
  CURL* curl = Handle(m_connection);
  if (!SetRemote(path)) {
    Fail(kTextRemoteMissing, std::string(curl_easy_strerror(CURLE_URL_MALFORMAT)));
    return false;
  }
  // Without a body, libcurl asks for the file's size but does not fetch the file.
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
  const CURLcode result = curl_easy_perform(curl);
  if (result != CURLE_OK) {
    // Not found is a plain result (its code); anything else broke the exchange (its message).
    if (result == CURLE_REMOTE_FILE_NOT_FOUND)
      Fail(kTextRemoteMissing, static_cast<unsigned long>(result));
    else
      Fail(kTextTransfer, TransportMessage(result));
    return false;
  }
  // libcurl gives -1 when the size is unknown. An empty file is refused too, so the size handed on
  // is at least 1.
  curl_off_t length = -1;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length < 0) {
    Fail(kTextRemoteMissing, std::string("the server did not give the file's size"));
    return false;
  }
  if (length == 0) {
    Fail(kTextSourceSize, 0ul);
    return false;
  }
  size = static_cast<uint64_t>(length);
  return true;
}

// Writes the whole piece, going on after short writes and interrupts. Returning less than it was
// given makes libcurl fail the transfer, which serves both write errors and cancels.
size_t SUFtpCopy::WriteBlocks(char* data, size_t size, size_t count, void* context) {
  Transfer& t = *static_cast<Transfer*>(context);
  const size_t bytes = size * count;
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = write(t.fd, data + done, bytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      t.error = errno;
      return 0;
    }
    done += static_cast<size_t>(n);
  }
  // Notifications of the whole 4096-byte blocks this piece completes.
  const uint64_t start = t.total;
  t.total += bytes;
  // Starts at the first block end beyond the old total. Going from 3000 to 9000 bytes reports 4096
  // and 8192; starting exactly at 4096, the next end is 8192, so no block is reported twice.
  for (uint64_t end = (start / kCopyBlockSize + 1) * kCopyBlockSize; end <= t.total;
       end += kCopyBlockSize) {
    if (!t.self->BlockDone(end, t.size)) {
      // Only the blocks taken before the cancel stay (a cancelled copy leaves its partial file).
      if (ftruncate(t.fd, static_cast<off_t>(end)) == 0) t.total = end;
      return 0;
    }
  }
  return bytes;
}

size_t SUFtpCopy::ReadBlocks(char* data, size_t size, size_t count, void* context) {
  Transfer& t = *static_cast<Transfer*>(context);
  // A cancel seen after the last block was handed over ends the transfer here.
  if (t.self->IsCancelled()) return CURL_READFUNC_ABORT;
  ssize_t n;
  do {
    // Reading one block at most brings the cancel check above round again for each block. At the
    // end of the file n is 0, which tells libcurl the data is complete and reports no block.
    n = read(t.fd, data, std::min<size_t>(size * count, kCopyBlockSize));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    t.error = errno;
    return CURL_READFUNC_ABORT;
  }
  // libcurl may ask for less than a block: notifications follow the whole blocks done.
  const uint64_t start = t.total;
  t.total += static_cast<uint64_t>(n);
  for (uint64_t end = (start / kCopyBlockSize + 1) * kCopyBlockSize; end <= t.total;
       end += kCopyBlockSize)
    t.self->BlockDone(end, t.size);
  return static_cast<size_t>(n);
}

bool SUFtpCopy::Download(const std::string& remote, const std::string& local) {
  if (!IsAcceptableRemoteName(remote)) {
    Fail(kTextRemoteMissing, static_cast<unsigned long>(EINVAL));
    return false;
  }
  uint64_t size = 0;
  // The size is asked before the destination is opened, since opening truncates an existing file:
  // a missing remote file leaves the local one untouched.
  if (!GetRemoteSize(remote, size)) return false;
  // In the private temporary folder the file is made executable, for its owner only.
  const int fd = OpenDestinationFile(local, UsesTemporaryFolder() ? 0700 : 0644);
  if (fd < 0) {
    Fail(kTextCreateDestination, std::string(std::strerror(errno)));
    return false;
  }
  CURL* curl = Handle(m_connection);
  Transfer transfer{this, fd, size};
  curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &SUFtpCopy::WriteBlocks);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  const CURLcode result = curl_easy_perform(curl);
  // The transfer lives on this stack frame, so the handle must let go of it before the method
  // returns.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
  // Some file systems report a failed write only on close, so its result counts as a transfer
  // error.
  const int closeError = close(fd) == 0 ? 0 : errno;
  // Tested before the errors, because a cancel itself makes libcurl report a failure.
  if (IsCancelled()) return true;
  // The local error goes first: libcurl would only say that writing failed, while errno gives the
  // cause.
  if (transfer.error != 0 || closeError != 0) {
    Fail(kTextTransfer, std::string(std::strerror(transfer.error ? transfer.error : closeError)));
    return false;
  }
  if (result != CURLE_OK) {
    const bool notOpened = result == CURLE_REMOTE_FILE_NOT_FOUND ||
                           result == CURLE_REMOTE_ACCESS_DENIED ||
                           result == CURLE_FTP_COULDNT_RETR_FILE;
    if (notOpened)
      Fail(kTextOpenSource, static_cast<unsigned long>(result));
    else
      Fail(kTextTransfer, TransportMessage(result));
    return false;
  }
  // The callbacks report whole blocks only. Of 10000 bytes they report 4096 and 8192, and this
  // adds the last 1808 as 100 percent; a size that is a multiple of 4096 has nothing left over.
  if (transfer.total % kCopyBlockSize != 0) BlockDone(transfer.total, size);
  // A file that changed on the server after the size query is caught here, before completion is
  // reported.
  if (transfer.total != size) {
    Fail(kTextTransfer, 0ul);
    return false;
  }
  ReportProgress(kCopyDone, 0);
  return true;
}

bool SUFtpCopy::Upload(const std::string& local, const std::string& remote) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; the check for a regular file
  // then turns it away.
  const int fd = open(local.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    Fail(kTextOpenSource, std::string(std::strerror(errno)));
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
    close(fd);
    Fail(kTextOpenSource, std::string(std::strerror(error)));
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size == 0) {
    close(fd);
    Fail(kTextSourceSize, 0ul);
    return false;
  }
  CURL* curl = Handle(m_connection);
  Transfer transfer{this, fd, size};
  if (!SetRemote(remote)) {
    close(fd);
    Fail(kTextTransfer, std::string(curl_easy_strerror(CURLE_URL_MALFORMAT)));
    return false;
  }
  curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  // Announces the size measured above; the count after the transfer is compared with the same
  // value.
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &SUFtpCopy::ReadBlocks);
  curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
  const CURLcode result = curl_easy_perform(curl);
  // Puts the handle back to downloading and drops the pointer to the local transfer.
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
  close(fd);
  if (IsCancelled()) return true;
  if (transfer.error != 0) {
    Fail(kTextTransfer, std::string(std::strerror(transfer.error)));
    return false;
  }
  if (result != CURLE_OK) {
    // A refused STOR is the remote file not opened (its code); the rest broke the transfer.
    if (result == CURLE_UPLOAD_FAILED || result == CURLE_REMOTE_ACCESS_DENIED)
      Fail(kTextTransfer, static_cast<unsigned long>(result));
    else
      Fail(kTextTransfer, TransportMessage(result));
    return false;
  }
  if (transfer.total % kCopyBlockSize != 0) BlockDone(transfer.total, size);
  // Catches a local file that became shorter while it was being sent.
  if (transfer.total != size) {
    Fail(kTextTransfer, 0ul);
    return false;
  }
  ReportProgress(kCopyDone, 0);
  return true;
}
