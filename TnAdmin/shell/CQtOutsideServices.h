#pragma once

// The desktop behind the node operations that reach outside the console: web addresses and
// local pages open in the user's browser, text goes to the system clipboard and questions
// whose answer may be kept use the console's message box. Installs itself for its lifetime.

#include "OutsideServices.h"

class CQtOutsideServices : public IUrlOpener, public ITextClipboard, public IKeptAnswerBox {
 public:
  CQtOutsideServices();
  ~CQtOutsideServices() override;
  CQtOutsideServices(const CQtOutsideServices&) = delete;
  CQtOutsideServices& operator=(const CQtOutsideServices&) = delete;

  // Opens only "http" addresses whose host is an IPv4 address, without user information.
  bool OpenUrl(const std::string& url) override;
  bool OpenLocalFile(const std::string& path) override;
  bool SetText(const std::string& text) override;
  int Ask(const std::string& text, unsigned flags, const std::string& valueName) override;

  // The check OpenUrl applies before anything is opened.
  static bool IsDeviceWebUrl(const std::string& url);
};
