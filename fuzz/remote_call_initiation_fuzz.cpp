// Feeds arbitrary bytes to the reader of the remote call initiation (message 64), as the
// stand-in server reads what a console sends. A request that parses is built again from what
// was read; once built by us it must read back the same, however often it goes round.
#include "messages/CRemoteCallInitiation.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Read {
  std::vector<RemoteCallDescription> calls;
  bool forceConf = false;
  bool encryption = false;
};

Read ReadAll(const CRemoteCallInitiation& request) {
  Read read;
  read.forceConf = request.GetForceConf();
  read.encryption = request.GetEncryption();
  RemoteCallDescription call;
  for (int i = 0; i < request.GetCallCount(); ++i) {
    if (!request.GetCall(i, call)) std::abort();
    read.calls.push_back(call);
    // The search finds a call with these parties at or before it.
    const int found = request.FindCall(call.nodeA, call.nodeB);
    if (found < 0 || found > i) std::abort();
  }
  return read;
}

std::string Text(const Read& read) {
  std::string text = std::to_string(read.forceConf) + std::to_string(read.encryption);
  for (const RemoteCallDescription& c : read.calls)
    text += "|" + c.callName + "|" + c.nodeA + "|" + c.nodeB + "|" + std::to_string(c.bandwidth) +
            "|" + c.initiator + "|" + std::to_string(c.isAdHocReason) + std::to_string(c.callType) +
            std::to_string(c.ignoreBandwidthLimits) + std::to_string(c.doNotForceAutoAnswerA) +
            std::to_string(c.doNotForceAutoAnswerB) + std::to_string(c.audioMuteA) +
            std::to_string(c.videoMuteA) + std::to_string(c.audioMuteB) +
            std::to_string(c.videoMuteB) + "|" + c.conferenceDescription;
  return text;
}

// Built by us from what was read, then read back.
Read RoundTrip(const Read& read, int32_t session) {
  CRemoteCallInitiation request;
  for (const RemoteCallDescription& call : read.calls)
    if (!request.AddCall(call)) std::abort();
  request.SetForceConf(read.forceConf);
  request.SetEncryption(read.encryption);
  request.SessionId = session;
  const uint8_t* built = request.BuildMessage(true, true);
  if (built == nullptr) std::abort();
  const std::vector<uint8_t> bytes(built, built + request.GetMessageLength());
  CRemoteCallInitiation again;
  if (!again.ParseMessage(bytes.data(), bytes.size()) || again.SessionId != session) std::abort();
  return ReadAll(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> message(data, data + size);  // exact bounds
  CRemoteCallInitiation request;
  if (!request.ParseMessage(message.data(), message.size())) {
    if (request.GetCallCount() != 0) std::abort();
    return 0;
  }
  const Read first = ReadAll(request);
  if (first.calls.empty()) return 0;
  // Texts longer than our fields are cut by the first build; after it nothing changes.
  const Read once = RoundTrip(first, request.SessionId);
  const Read twice = RoundTrip(once, request.SessionId);
  if (Text(once) != Text(twice)) std::abort();
  return 0;
}
