#pragma once

// The system clipboard for the document: its word goes in a format of its own (MIME type
// "application/x-" + the document's format name), 4 bytes little-endian.

#include "IDocumentClipboard.h"

class CQtDocumentClipboard : public IDocumentClipboard {
 public:
  void SetWord(const std::string& format, uint32_t word) override;
  bool GetWord(const std::string& format, uint32_t& word) const override;
  bool HasFormat(const std::string& format) const override;
  void Empty() override;
};
