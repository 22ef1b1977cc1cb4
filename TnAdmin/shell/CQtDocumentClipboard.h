#pragma once

// The system clipboard for the document: its word goes in a format of its own, 4 bytes
// little-endian. A document's format "XR_TNADMIN_DOC<n>" is the MIME type
// "application/x-tnadmin-doc-<n>"; any other name is "application/x-" + the name. Any program
// may write the clipboard: a value of another length is no word at all.

#include "IDocumentClipboard.h"

class QString;

class CQtDocumentClipboard : public IDocumentClipboard {
 public:
  static QString MimeType(const std::string& format);
  // Puts the word next to what the clipboard holds already (a grid's copied texts stay).
  void SetWord(const std::string& format, uint32_t word) override;
  bool GetWord(const std::string& format, uint32_t& word) const override;
  bool HasFormat(const std::string& format) const override;
  void Empty() override;
};
