#pragma once

// The application's document templates and the file commands over them: new, open, save
// all, close all, and the recent-file list. File names are asked through IDocumentDialogs,
// which the GUI installs; without it no name is ever chosen.

#include "CDocTemplate.h"
#include "CRecentFileList.h"

#include <memory>
#include <string>
#include <vector>

class CCmdTarget;
class CDocument;

class IDocumentDialogs {
 public:
  virtual ~IDocumentDialogs() = default;
  // The chosen path, or empty when the user cancelled. filterName is e.g.
  // "Zudozerovozoz Configuration Files (*.tna)", extension ".tna" (both may be empty).
  virtual std::string GetOpenFileName(const std::string& filterName,
                                      const std::string& extension) = 0;
  virtual std::string GetSaveFileName(const std::string& proposal, const std::string& filterName,
                                      const std::string& extension) = 0;
  // Brings a frame of the already open document to the front.
  virtual void ActivateDocument(CDocument&) {}
};

IDocumentDialogs& DocumentDialogs();
// Installs an implementation (null: back to the default, which chooses nothing) and returns
// the previous one. The caller keeps ownership.
IDocumentDialogs* SetDocumentDialogs(IDocumentDialogs* dialogs);

class CDocManager {
 public:
  explicit CDocManager(size_t recentFiles = 4) : m_recent(recentFiles) {}
  ~CDocManager();
  CDocManager(const CDocManager&) = delete;
  CDocManager& operator=(const CDocManager&) = delete;

  // Templates in the order they are added, which is the order they are searched.
  CDocTemplate& AddDocTemplate(std::unique_ptr<CDocTemplate> tpl);
  CDocTemplate* FindTemplate(unsigned resourceId) const;
  std::vector<CDocTemplate*> GetTemplates() const;

  // A new document of the first template that offers new files.
  CDocument* OnFileNew();
  // Asks for a file and opens it.
  CDocument* OnFileOpen();
  // Opens the file (by its full path) with the best template; an open document of that
  // path is activated. A path that cannot be opened leaves the recent-file list.
  CDocument* OpenDocumentFile(const std::string& path);
  // Asks every modified document; false when one refuses.
  bool SaveAllModified();
  void CloseAllDocuments();
  size_t GetOpenDocumentCount() const;

  CRecentFileList& RecentFiles() { return m_recent; }

  // One spelling per file (absolute, "." and ".." and links resolved), so "./a.tna" and
  // "/home/u/a.tna" are the same open document.
  static std::string FullPath(const std::string& path);

  // Registers New, Open and the recent files (with their menu texts) on the target.
  void RegisterCommands(CCmdTarget& target);

 private:
  std::vector<std::unique_ptr<CDocTemplate>> m_templates;
  CRecentFileList m_recent;
};
