#pragma once

// How a property sheet sends its change sets: the console sends through the server
// (CKernelData::SendDBMessage, which shows the server's error or time-out itself); tests
// install a recorder that scripts the answers.

#include <cstdint>

class CDatabaseMsg;
class CKernelData;

class IChangeSender {
 public:
  virtual ~IChangeSender() = default;
  // Sends the set with the action and waits for the answer; true only on the
  // acknowledgement. msgId is the text shown for the server's error answer.
  virtual bool SendDBMessage(CKernelData& server, CDatabaseMsg& set, int16_t action,
                             unsigned msgId) = 0;
};

class CKernelDataChangeSender : public IChangeSender {
 public:
  bool SendDBMessage(CKernelData& server, CDatabaseMsg& set, int16_t action,
                     unsigned msgId) override;
};

// The sender sheets use unless they are given another: the installed one, else the
// server's own. Returns the previous one (null: the server's own).
IChangeSender& DefaultChangeSender();
IChangeSender* SetDefaultChangeSender(IChangeSender* sender);
