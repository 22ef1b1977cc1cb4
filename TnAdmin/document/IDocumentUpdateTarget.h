#pragma once

// Something that reacts to the document's hints besides the views: the open property sheet
// and the frames attached to one server. The result of the reaction is not used.

class CKernelData;

class IDocumentUpdateTarget {
 public:
  virtual ~IDocumentUpdateTarget() = default;
  // hint: a DocumentHint; server: the server the hint is about, or null.
  virtual void OnDocumentUpdate(int hint, CKernelData* server) = 0;
};
