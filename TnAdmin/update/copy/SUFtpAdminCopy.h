#pragma once

// The console's FTP copy: progress goes straight to the wizard's progress page.

#include "ISUCopyProgressOwner.h"
#include "SUFtpCopy.h"

class SUFtpAdminCopy : public SUFtpCopy {
 public:
  SUFtpAdminCopy(ISUCopyProgressOwner* owner, bool download, const std::string& server,
                 const std::string& user, const std::string& password)
      : SUFtpCopy(download, server, user, password), m_owner(owner) {}

  void ReportProgress(uintptr_t wParam, intptr_t lParam) override;

 private:
  ISUCopyProgressOwner* m_owner;
};
