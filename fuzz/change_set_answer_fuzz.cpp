// Feeds arbitrary bytes to the console as a server's answer to a change set: the console
// sends the change set on its connection and waits for the reply that carries the change
// set's AckNumber; the server sends the input and hangs up. The answer is the first whole
// message with that number: an acknowledgement (16) is a success, an error (43) is shown
// with its text, anything else or none is a failure. Messages with other numbers go to the
// listeners as the server's own. The outcome must be exactly what the input says.
//
// One listener and one console connection serve every input; each input meets a fresh
// connection (the console reconnects after the hang-up), so the change set always goes out
// with AckNumber 1.
#include "CKernelData.h"
#include "ConsoleStrings.h"
#include "DemoDatabase.h"
#include "ZlmServerOptions.h"

#include "link/CAdminKernelConnection.h"
#include "link/MsgHeader.h"
#include "util/StringTable.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kAddress = "127.0.0.2";
constexpr unsigned kFailedId = 1029;  // "... refused the change: ..."
constexpr unsigned kNoResponseId = 1030;
constexpr uint8_t kFirstAck = 1;
constexpr int kHangGuardMs = 60000;  // only against a hang

struct Link {
  int listener = -1;
  CKernelData server;
  CDatabaseMsg changes;

  Link() {
    RegisterConsoleStrings();
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, kAddress, &address.sin_addr);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();

    // A change set as the console sends one: a node renamed.
    ZlmServerOptions options;
    options.nodes = 1;
    CDatabaseMsg demo;
    CDemoDatabase::Build(options, demo);
    CBaseData* nodes = demo.FindTableByName("NodeBase");
    if (nodes == nullptr || nodes->GetRecordCount() == 0) std::abort();
    CBaseData* rows = changes.AddEmptyTableCopy(nodes);
    rows->AddRecord(nodes->GetRecord(0), nodes->GetKey(0));
    rows->SetCursor(0);
    rows->SetText("Description", "Renamed");

    auto connection = std::make_unique<CAdminKernelConnection>(kAddress, nullptr);
    connection->SetPort(ntohs(address.sin_port));
    connection->SetAckTimeout(kHangGuardMs / 1000);
    connection->SetKeepAliveInterval(3600);
    server.SetSessionCode(1000);
    server.SetConnection(std::move(connection));
    if (!server.GetConnection()->Connect(nullptr, nullptr, EServerHandOver::kCallingThread))
      std::abort();
  }
};

bool ReadExactly(int fd, uint8_t* to, size_t size) {
  size_t done = 0;
  while (done < size) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, kHangGuardMs) <= 0) return false;
    const ssize_t n = ::recv(fd, to + done, size - done, 0);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// The peer: reads the change set, answers with the input and hangs up.
void Answer(int fd, const uint8_t* data, size_t size) {
  uint8_t header[kMsgHeaderSize];
  if (!ReadExactly(fd, header, sizeof header) ||
      header[offsetof(MSG_HEADER, AckNumber)] != kFirstAck)
    std::abort();
  std::vector<uint8_t> body(size_t(ReadWire<int32_t>(header + kMsgLengthOffset)) - sizeof header);
  if (!ReadExactly(fd, body.data(), body.size())) std::abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n <= 0) break;  // the console dropped a stream it cannot frame
    done += size_t(n);
  }
  ::shutdown(fd, SHUT_WR);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Link& link = *new Link;
  pollfd entry{link.listener, POLLIN, 0};
  if (::poll(&entry, 1, kHangGuardMs) <= 0) std::abort();
  const int fd = ::accept4(link.listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) std::abort();
  CAdminKernelConnection* connection = link.server.GetConnection();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
  while (!connection->IsConnected()) {
    if (std::chrono::steady_clock::now() > deadline) std::abort();
    std::this_thread::yield();
  }

  std::thread peer(Answer, fd, data, size);
  std::string shown;
  const bool accepted = link.server.SendDBMessage(link.changes, DB_UPDATE, kFailedId, &shown);
  peer.join();
  ::close(fd);

  // What the input says: the first whole message numbered as the change set.
  enum { kNone, kAck, kError, kOther } answer = kNone;
  std::string error;
  for (size_t at = 0; size - at >= kMsgHeaderSize;) {
    const int32_t length = ReadWire<int32_t>(data + at + kMsgLengthOffset);
    if (length < int32_t(kMsgHeaderSize) || size_t(length) > size - at) break;
    const uint8_t* message = data + at;
    if (message[offsetof(MSG_HEADER, AckNumber)] == kFirstAck) {
      answer = message[0] == 16 ? kAck : message[0] == 43 ? kError : kOther;
      const char* text = reinterpret_cast<const char*>(message + kMsgHeaderSize);
      error.assign(text, strnlen(text, size_t(length) - kMsgHeaderSize));
      break;
    }
    at += size_t(length);
  }
  const std::string expected = answer == kError  ? FormatResString(kFailedId, {kAddress, error})
                               : answer == kNone ? FormatResString(kNoResponseId, {kAddress})
                                                 : std::string();
  if (accepted != (answer == kAck) || shown != expected) std::abort();
  return 0;
}
