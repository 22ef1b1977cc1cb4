#pragma once

// The file choices of the document commands as Qt file dialogs, counted as modal dialogs
// (server messages wait while one is open).

#include "CDocManager.h"

class QWidget;

class QtDocumentDialogs : public IDocumentDialogs {
 public:
  explicit QtDocumentDialogs(QWidget* parent = nullptr) : m_parent(parent) {}

  std::string GetOpenFileName(const std::string& filterName, const std::string& extension) override;
  std::string GetSaveFileName(const std::string& proposal, const std::string& filterName,
                              const std::string& extension) override;
  // Activates a frame of the document when the parent is the console's main window.
  void ActivateDocument(CDocument& doc) override;

 private:
  QWidget* m_parent;
};
