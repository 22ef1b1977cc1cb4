#pragma once

// The system clipboard as the document uses it: one 32-bit word per document format.
// The GUI implements it on QClipboard; without one the document keeps the word itself.

#include <cstdint>
#include <string>

class IDocumentClipboard {
 public:
  virtual ~IDocumentClipboard() = default;
  virtual void SetWord(const std::string& format, uint32_t word) = 0;
  // False when the clipboard holds nothing in the format.
  virtual bool GetWord(const std::string& format, uint32_t& word) const = 0;
  virtual bool HasFormat(const std::string& format) const = 0;
  virtual void Empty() = 0;
};
