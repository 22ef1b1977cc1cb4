#pragma once

// The document base: the views that observe it (hints go to each), the modified flag, the
// path and title, open and save through the object archive, and the save-changes question
// asked through the user interaction. No widgets: frames and views reach it through CView.

#include "CCmdTarget.h"

#include <string>
#include <vector>

class CArchiveStream;
class CDocTemplate;
class CObject;
class CView;
class IDocFrame;

class CDocument : public CCmdTarget {
 public:
  // Registers Save (57603), Save As (57604) and Close (57602).
  CDocument();
  ~CDocument() override;
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  // Views, in the order they were added.
  void AddView(CView* view);
  void RemoveView(CView* view);
  const std::vector<CView*>& GetViews() const { return m_views; }
  // Gives the hint to every view but the sender.
  void UpdateAllViews(CView* sender, int hint = 0, CObject* hintObject = nullptr);

  bool IsModified() const { return m_modified; }
  void SetModifiedFlag(bool modified = true) { m_modified = modified; }

  const std::string& GetPathName() const { return m_pathName; }
  // Sets the path and, from its file name, the title; the path joins the recent files.
  virtual void SetPathName(const std::string& path, bool addToRecent = true);
  const std::string& GetTitle() const { return m_title; }
  virtual void SetTitle(const std::string& title);

  CDocTemplate* GetDocTemplate() const { return m_template; }

  // Stored and loaded by the archive; the base stores nothing.
  virtual void Serialize(CArchiveStream& archive);
  // Drops the document's data (before a load and on close).
  virtual void DeleteContents() {}

  virtual bool OnNewDocument();
  // False when the file cannot be read or is not a valid document; the user was told why.
  virtual bool OnOpenDocument(const std::string& path);
  // False when the document cannot be written; the user was told why.
  virtual bool OnSaveDocument(const std::string& path);
  // Closes the frames of the views and drops the data. The template deletes the document.
  virtual void OnCloseDocument();

  // Asks "Save changes to ...?" when modified; false when the user cancels or saving fails.
  virtual bool SaveModified();
  // May the frame close? Asks SaveModified when it holds the document's last views.
  virtual bool CanCloseFrame(IDocFrame* frame);
  // Save (asks for a name when the document has none) and Save As.
  bool DoFileSave();
  bool DoSave(const std::string& path, bool replace = true);

  // Whether closing the last view closes the document.
  bool m_bAutoDelete = true;

 protected:
  // Name used in the save question and in failure messages.
  std::string DisplayName() const;

 private:
  friend class CDocTemplate;
  std::vector<CView*> m_views;
  bool m_modified = false;
  std::string m_pathName;
  std::string m_title;
  CDocTemplate* m_template = nullptr;
};
