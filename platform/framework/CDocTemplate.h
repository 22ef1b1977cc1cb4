#pragma once

// A document template: its resource id, its seven-field name string, the factory of its
// documents and the one that builds a frame and view for a document, and the ids of its
// menu, accelerator table and icon. It owns the documents it made.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDocManager;
class CDocument;

class CDocTemplate {
 public:
  // Fields of the name string, "\n"-separated.
  enum DocStringIndex {
    windowTitle,
    docName,
    fileNewName,
    filterName,
    filterExt,
    regFileTypeId,
    regFileTypeName,
  };
  // How well a file fits the template.
  enum Confidence {
    noAttempt,
    maybeAttemptForeign,
    maybeAttemptNative,
    yesAttemptNative,
    yesAlreadyOpen
  };

  using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
  // Builds a frame and view for the document (and shows it); false when that fails.
  using FrameFactory = std::function<bool(CDocTemplate& tpl, CDocument& doc)>;

  CDocTemplate(unsigned resourceId, std::string docString, DocumentFactory createDocument,
               unsigned menuId = 0, unsigned acceleratorId = 0, unsigned iconId = 0);
  ~CDocTemplate();
  CDocTemplate(const CDocTemplate&) = delete;
  CDocTemplate& operator=(const CDocTemplate&) = delete;

  unsigned GetResourceId() const { return m_resourceId; }
  unsigned GetMenuId() const { return m_menuId; }
  unsigned GetAcceleratorId() const { return m_acceleratorId; }
  unsigned GetIconId() const { return m_iconId; }
  std::string GetDocString(DocStringIndex index) const;
  CDocManager* GetDocManager() const { return m_manager; }

  void SetFrameFactory(FrameFactory factory) { m_createFrame = std::move(factory); }
  // Builds a frame and view for an existing document (another window on it); the new
  // views get their initial update.
  bool CreateNewFrame(CDocument& doc);

  // Documents of this template, in creation order.
  std::vector<CDocument*> GetDocuments() const;
  // Makes a new document owned by the template (no frame yet).
  CDocument* CreateNewDocument();
  // New (empty path) or opened document with its frame; null on failure (nothing kept).
  CDocument* OpenDocumentFile(const std::string& path);
  // Closes the document (frames, data) and deletes it.
  void CloseDocument(CDocument* doc);
  void CloseAllDocuments();
  // Title of a new document: the document name and a running number, or "Untitled".
  void SetDefaultTitle(CDocument& doc);

  Confidence MatchDocType(const std::string& path, CDocument*& match) const;

 private:
  friend class CDocManager;
  unsigned m_resourceId;
  std::string m_docString;
  DocumentFactory m_createDocument;
  FrameFactory m_createFrame;
  unsigned m_menuId, m_acceleratorId, m_iconId;
  CDocManager* m_manager = nullptr;
  std::vector<std::unique_ptr<CDocument>> m_documents;
  int m_untitledCount = 0;
  CDocument* m_opening = nullptr;  // the document OpenDocumentFile is making
};
