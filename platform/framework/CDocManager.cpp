/*
 * Turns file commands into work for the document templates. Opening brings the path to one
 * spelling and lets the templates rate it; the best rating decides which template loads it, unless
 * the document is already open and is merely activated. Templates own the documents, so saving,
 * closing and counting walk the templates. The recent-file list gains paths when documents take a
 * path name and loses one here when opening it fails.
 */
#include "CDocManager.h"

#include "CCmdTarget.h"
#include "CDocument.h"
#include "FrameworkStrings.h"

#include <filesystem>

namespace {

class NoDocumentDialogs : public IDocumentDialogs {
 public:
  std::string GetOpenFileName(const std::string&, const std::string&) override { return {}; }
  std::string GetSaveFileName(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
};

NoDocumentDialogs g_noDialogs;
IDocumentDialogs* g_dialogs = nullptr;

}  // namespace

// weakly_canonical accepts a path whose last parts do not exist yet, so a new save target can be
// resolved too. On an error the path comes back unchanged. Empty stays empty because elsewhere it
// means "no file yet".
std::string CDocManager::FullPath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
  return error || full.empty() ? path : full.string();
}

IDocumentDialogs& DocumentDialogs() { return g_dialogs ? *g_dialogs : g_noDialogs; }

IDocumentDialogs* SetDocumentDialogs(IDocumentDialogs* dialogs) {
  IDocumentDialogs* previous = g_dialogs;
  g_dialogs = dialogs;
  return previous;
}

// Closing here, before the members are destroyed, lets documents still reach their templates and
// the recent-file list.
CDocManager::~CDocManager() { CloseAllDocuments(); }

CDocTemplate& CDocManager::AddDocTemplate(std::unique_ptr<CDocTemplate> tpl) {
  // Documents find the recent-file list through this pointer. The template must not be null; the
  // returned reference survives later additions because the vector holds pointers.
  tpl->m_manager = this;
  m_templates.push_back(std::move(tpl));
  return *m_templates.back();
}

CDocTemplate* CDocManager::FindTemplate(unsigned resourceId) const {
  for (const auto& tpl : m_templates)
    if (tpl->GetResourceId() == resourceId) return tpl.get();
  return nullptr;
}

std::vector<CDocTemplate*> CDocManager::GetTemplates() const {
  std::vector<CDocTemplate*> out;
  for (const auto& tpl : m_templates) out.push_back(tpl.get());
  return out;
}

CDocument* CDocManager::OnFileNew() {
  for (const auto& tpl : m_templates) {
    if (!tpl->GetDocString(CDocTemplate::fileNewName).empty()) return tpl->OpenDocumentFile({});
  }
  // With no template naming a new-file type, the first one added serves.
  return m_templates.empty() ? nullptr : m_templates.front()->OpenDocumentFile({});
}

CDocument* CDocManager::OnFileOpen() {
  std::string filterName, extension;
  for (const auto& tpl : m_templates) {
    // Only the first template with an extension supplies the dialog's filter.
    extension = tpl->GetDocString(CDocTemplate::filterExt);
    if (!extension.empty()) {
      filterName = tpl->GetDocString(CDocTemplate::filterName);
      break;
    }
  }
  const std::string path = DocumentDialogs().GetOpenFileName(filterName, extension);
  return path.empty() ? nullptr : OpenDocumentFile(path);
}

CDocument* CDocManager::OpenDocumentFile(const std::string& requested) {
  const std::string path = FullPath(requested);
  CDocTemplate* best = nullptr;
  CDocTemplate::Confidence bestConfidence = CDocTemplate::noAttempt;
  CDocument* open = nullptr;
  for (const auto& tpl : m_templates) {
    CDocument* match = nullptr;
    const CDocTemplate::Confidence confidence = tpl->MatchDocType(path, match);
    // Strictly greater, so a tie goes to the template added first, and one that answers noAttempt
    // is never chosen. For example, ratings 1, 3, 3 select the second template.
    if (confidence > bestConfidence) {
      bestConfidence = confidence;
      best = tpl.get();
      open = match;
    }
    if (confidence == CDocTemplate::yesAlreadyOpen) break;
  }
  if (!best) return nullptr;
  if (open) {
    DocumentDialogs().ActivateDocument(*open);
    return open;
  }
  CDocument* doc = best->OpenDocumentFile(path);
  if (!doc) {
    const auto& files = m_recent.Files();
    for (size_t i = 0; i < files.size(); ++i) {
      // The list holds full paths, as does path, so plain comparison finds the entry. The loop
      // stops after the removal, which shifts the later indexes.
      if (files[i] == path) {
        m_recent.Remove(i);
        break;
      }
    }
  }
  return doc;
}

// Stops at the first refusal; documents handled before it stay saved.
bool CDocManager::SaveAllModified() {
  for (const auto& tpl : m_templates)
    for (CDocument* doc : tpl->GetDocuments())
      if (!doc->SaveModified()) return false;
  return true;
}

void CDocManager::CloseAllDocuments() {
  for (const auto& tpl : m_templates) tpl->CloseAllDocuments();
}

size_t CDocManager::GetOpenDocumentCount() const {
  size_t count = 0;
  for (const auto& tpl : m_templates) count += tpl->GetDocuments().size();
  return count;
}

// The handlers capture this manager, so they must not run after it is destroyed.
void CDocManager::RegisterCommands(CCmdTarget& target) {
  target.OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
  target.OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
  target.OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, [this](unsigned id) {
    const size_t index = id - ID_FILE_MRU_FILE1;
    // Id 57618 gives index 2, the third file. The argument refers into the list, which opening may
    // reorder; OpenDocumentFile makes its own string before that happens.
    if (index < m_recent.Files().size()) OpenDocumentFile(m_recent.Files()[index]);
  });
  target.OnUpdateCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, [this](CCmdUI& ui) {
    const size_t index = ui.m_nID - ID_FILE_MRU_FILE1;
    const bool present = index < m_recent.Files().size() && index < m_recent.GetSize();
    ui.Enable(present);
    if (present) ui.SetText(m_recent.MenuText(index));
  });
}
