#pragma once

// What a server needs from the document that owns it when a merge must be announced.

class CKernelData;
class IDocumentUpdateTarget;

class IKernelDataDocument {
 public:
  virtual ~IKernelDataDocument() = default;
  virtual void SetModifiedFlag() = 0;
  // The open modeless property sheet, or null.
  virtual IDocumentUpdateTarget* GetPropertySheet() = 0;
  // Gives the hint to every view of the document.
  virtual void UpdateAllViews(int hint, CKernelData* server) = 0;
  // Gives the hint to the frames attached to each of the document's servers.
  virtual void NotifyServerFrames(int hint, CKernelData* server) = 0;
};
