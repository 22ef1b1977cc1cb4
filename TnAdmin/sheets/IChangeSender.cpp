/*
 * Picks the sender of change sets: the installed one, or else a static one that forwards to the
 * server. The installed sender is not owned and must outlive its installation.
 */
#include "IChangeSender.h"

#include "CKernelData.h"

namespace {
IChangeSender* g_sender = nullptr;
}  // namespace

bool CKernelDataChangeSender::SendDBMessage(CKernelData& server, CDatabaseMsg& set, int16_t action,
                                            unsigned msgId) {
  return server.SendDBMessage(set, action, msgId, nullptr);
}

IChangeSender& DefaultChangeSender() {
  static CKernelDataChangeSender server;
  return g_sender ? *g_sender : server;
}

IChangeSender* SetDefaultChangeSender(IChangeSender* sender) {
  IChangeSender* previous = g_sender;
  g_sender = sender;
  return previous;
}
