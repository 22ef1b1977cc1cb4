#pragma once

// What the node operations that reach outside the console need from the desktop: opening a
// web address or a local page in the user's browser, the plain-text clipboard and the message
// box whose answer can be kept. The GUI installs its implementations; without them nothing
// is opened, the clipboard refuses and boxes go through the user interaction. No widgets here.
//
// Also the checks that stand between server data and anything started or opened: an address
// is used only when it is a dotted IPv4 address, and a device's web address is built from
// that address and the registration's path so that the path can never change the host.

#include <string>

class IUrlOpener {
 public:
  virtual ~IUrlOpener() = default;
  // An "http://" address built by DeviceWebUrl or a login address; true when handed over.
  virtual bool OpenUrl(const std::string& url) = 0;
  // A local file (an absolute path) in the browser.
  virtual bool OpenLocalFile(const std::string& path) = 0;
};

class ITextClipboard {
 public:
  virtual ~ITextClipboard() = default;
  // Replaces the clipboard's contents with the text; false when it could not.
  virtual bool SetText(const std::string& text) = 0;
};

class IKeptAnswerBox {
 public:
  virtual ~IKeptAnswerBox() = default;
  // The console's box with "Do not show this message next time": the answer is kept under
  // the value name below the message-box key, and a kept answer is returned at once.
  virtual int Ask(const std::string& text, unsigned flags, const std::string& valueName) = 0;
};

namespace outside {

// Installers; each returns the previous implementation (null: none). The caller keeps
// ownership.
IUrlOpener* SetUrlOpener(IUrlOpener* opener);
ITextClipboard* SetTextClipboard(ITextClipboard* clipboard);
IKeptAnswerBox* SetKeptAnswerBox(IKeptAnswerBox* box);
IUrlOpener* GetUrlOpener();
ITextClipboard* GetTextClipboard();
IKeptAnswerBox* GetKeptAnswerBox();

// "http://" + address, then the registration's path: a path starting with ":" names the
// port (digits 1-65535, then nothing or a "/..." path), any other path follows a "/".
// False, with url empty, when the address is no IPv4 address or the port part is not a
// port. Characters a URL cannot carry as they are (blanks, controls, non-ASCII, "%" not
// starting an escape) are percent-encoded, so the host is always the address.
bool DeviceWebUrl(const std::string& address, const std::string& path, std::string& url);

// The executable regular file the program names: a name with "/" as it is, a bare name
// looked up in PATH. Empty when there is none.
std::string FindExecutable(const std::string& program);

}  // namespace outside
