/*
 * Carries commands to the monitor over one TCP socket and runs a worker thread that turns the
 * incoming bytes into whole messages for the handler. The thread starts with the first module-list
 * request, then loops through read, check and hand-over until a read fails or a header has the
 * wrong magic. Stop ends that loop from outside and is also what the destructor relies on.
 */
#include "CCommandChannel.h"

#include "DebugCommandHeader.h"
#include "ToolTrace.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

CCommandChannel::CCommandChannel(int port, MessageHandler handler)
    : m_socket(std::make_unique<pldxSocket>(port)),
      m_handler(std::move(handler)),
      m_reader(
          [this](void* buffer, std::size_t size) -> ssize_t {
            return ::recv(m_socket->Handle(), buffer, size, 0);
          },
          m_socket->Handle()) {}

CCommandChannel::~CCommandChannel() { Stop(); }

bool CCommandChannel::Connect(const std::string& address, int attempts, int delayMs) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (m_socket->Connect(address, 1)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  }
  return false;
}

long CCommandChannel::Send(const std::vector<uint8_t>& message) {
  return m_socket->SendAll(message.data(), message.size());
}

long CCommandChannel::RequestModules() {
  const long sent = Send(DebugCommandHeader::BuildModuleListRequest());
  // One receive thread serves all requests: a second call only sends, because m_thread stays set
  // until Stop.
  if (!m_thread) {
    m_thread = std::make_unique<WorkerThread>(&CCommandChannel::Commands_RecvTask, this);
    // Set before Start, so that a thread that ends at once writes its false last and is not
    // overwritten by this true.
    m_running = true;
    if (!m_thread->Start()) {
      m_running = false;
      m_thread.reset();
    }
  }
  return sent;
}

void CCommandChannel::Stop() {
  // The socket is closed only after the join; closing it first could let its descriptor number be
  // reused while the thread still reads from it.
  m_socket->Shutdown();
  if (m_thread) {
    m_thread->Join();
    m_thread.reset();
  }
  m_socket->Close();
}

void CCommandChannel::Commands_RecvTask(void* clientData) {
  auto* channel = static_cast<CCommandChannel*>(clientData);
  TOOL_TRACE("Commands_RecvTask() Enter\n");
  bool keepGoing = true;
  while (keepGoing) channel->Commands_Activity(keepGoing);
  TOOL_TRACE("Exit Commands_RecvTask\n");
  channel->m_running = false;
}

void CCommandChannel::Commands_Activity(bool& keepGoing) {
  std::vector<uint8_t> message;
  if (!Commands_ReadCommandFromLan(message)) {
    keepGoing = false;
    return;
  }
  const DebugCommandHeader h = DebugCommandHeader::Decode(message.data());
  TOOL_TRACE(
      "Commands_Activity() Command=%x ,Param1=0x%x ,Param2=0x%x , Param3=0x%x ,ExtraLen=%d "
      "Magic=0x%x\n",
      h.Command, h.Param1, h.Param2, h.Param3, h.ExtraLen, h.Magic);
  // The handler's result is not used: a false from it does not end the loop.
  if (m_handler) m_handler(message);
}

bool CCommandChannel::Commands_ReadCommandFromLan(std::vector<uint8_t>& message) {
  if (!m_reader.ReadMessage(message)) {
    TOOL_TRACE("Commands_ReadCommandFromLan(): ERROR! recvfrom  errno=0x%X, iRC=0x%X \n",
               m_reader.LastError(), -1);
    return false;
  }
  // A wrong magic ends the receive loop, since the stream has no other mark at which to find the
  // next message.
  if (DebugCommandHeader::Decode(message.data()).Magic != DebugCommandHeader::kMagic) {
    message.clear();
    return false;
  }
  return true;
}
