#pragma once

// The GUI-test parameter block: the 4096-byte file "ST2WR_IO_PARAM" in the user's runtime
// directory, created or opened and mapped shared for reading and writing. The file is the
// user's own with mode 0600: a file of someone else, a link or anything but a plain file is
// refused, so no other user can feed the console parameters or read its answers.

#include <cstdint>
#include <string>

namespace guitest {

class CGuiTestMemory {
 public:
  explicit CGuiTestMemory(std::string path) : m_path(std::move(path)) {}
  ~CGuiTestMemory();
  CGuiTestMemory(const CGuiTestMemory&) = delete;
  CGuiTestMemory& operator=(const CGuiTestMemory&) = delete;

  // The mapped block, mapping it first when needed; null when that fails (tried again on
  // the next call).
  uint8_t* Block();
  bool IsMapped() const { return m_view != nullptr; }
  const std::string& Path() const { return m_path; }
  // Removes the file (the console does when the responder stops).
  void Remove();

 private:
  std::string m_path;
  uint8_t* m_view = nullptr;
};

}  // namespace guitest
