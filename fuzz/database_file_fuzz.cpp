// Feeds arbitrary bytes to the stand-in server as its database file. A file that loads must
// hold only tables of the catalogue's layout; then every lookup works and what a save would
// write loads again.
#include "ServerDatabase.h"
#include "ServerMessages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The bytes as a file that lives in memory.
std::string MemoryFile(const uint8_t* data, size_t size, int& fd) {
  fd = ::memfd_create("zlmdb", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = -1;
  const std::string path = MemoryFile(data, size, fd);
  CServerDatabase database;
  std::string error;
  if (database.Load(path, error)) {
    ZlmAdminAccount account;
    database.FindAdmin("admin", account);
    database.NodeNumberByUid(1000);
    database.EndpointNumbers();
    CDatabaseMsg rows;
    database.UpdateRow("NodeBase", "2000", {{"Description", "Fuzzed"}}, rows, error);
    // What a save writes must load again.
    std::vector<uint8_t> bytes =
        CServerMessages::Database(database.Tables(), DB_ADDNEW, database.Relations(), 0, 0);
    int savedFd = -1;
    const std::string saved = MemoryFile(bytes.data(), bytes.size(), savedFd);
    CServerDatabase again;
    if (!again.Load(saved, error)) std::abort();
    ::close(savedFd);
  } else if (error.empty()) {
    std::abort();
  }
  ::close(fd);
  return 0;
}
