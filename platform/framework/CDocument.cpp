/*
 * Keeps a document and its views linked in both directions and moves its data between memory and
 * file. Loading and saving both go through Serialize on an in-memory archive, with the file read
 * or written as a whole around it. The modified flag ties the parts together: edits set it, a
 * successful load or save clears it, and closing asks about it through SaveModified. Derived
 * classes supply Serialize and DeleteContents.
 */
#include "CDocument.h"

#include "AtomicFile.h"
#include "CArchiveStream.h"
#include "CDocManager.h"
#include "CDocTemplate.h"
#include "CView.h"
#include "FrameworkStrings.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <algorithm>

namespace {

// Documents may remember a password: only their owner reads them.
constexpr unsigned kDocumentFileMode = 0600;

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CDocument::CDocument() {
  OnCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
  OnCommand(ID_FILE_SAVE_AS, [this] { DoSave({}, true); });
  OnCommand(ID_FILE_CLOSE, [this] {
    if (!SaveModified()) return;
    // Last: the template deletes this document.
    if (m_template)
      m_template->CloseDocument(this);
    else
      OnCloseDocument();
  });
}

// Clears the back pointers, since a view that outlives the document would otherwise call
// RemoveView on it from its destructor.
CDocument::~CDocument() {
  for (CView* view : m_views) view->m_document = nullptr;
}

// A view belongs to one document at a time, so it leaves the old one first. Adding it twice has no
// effect.
void CDocument::AddView(CView* view) {
  if (!view || view->m_document == this) return;
  if (view->m_document) view->m_document->RemoveView(view);
  m_views.push_back(view);
  view->m_document = this;
}

void CDocument::RemoveView(CView* view) {
  auto it = std::find(m_views.begin(), m_views.end(), view);
  if (it == m_views.end()) return;
  m_views.erase(it);
  view->m_document = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, int hint, CObject* hintObject) {
  // A view may close (and leave) while it handles the hint: walk a copy and skip the gone.
  const std::vector<CView*> views = m_views;
  // Views added while the hint is being handled are not in the copy and do not receive it.
  for (CView* view : views) {
    if (view == sender) continue;
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) continue;
    view->OnUpdate(sender, hint, hintObject);
  }
}

// The stored path is the resolved one, which later lookups compare against. The title keeps the
// file name as given, so a link shows its own name.
void CDocument::SetPathName(const std::string& path, bool addToRecent) {
  m_pathName = CDocManager::FullPath(path);
  SetTitle(FileNameOf(path));
  if (addToRecent && m_template && m_template->GetDocManager() && !path.empty())
    m_template->GetDocManager()->RecentFiles().Add(m_pathName);
}

void CDocument::SetTitle(const std::string& title) {
  m_title = title;
  for (CView* view : m_views) view->OnTitleChanged();
}

void CDocument::Serialize(CArchiveStream&) {}

bool CDocument::OnNewDocument() {
  DeleteContents();
  m_pathName.clear();
  SetModifiedFlag(false);
  return true;
}

std::string CDocument::DisplayName() const { return m_pathName.empty() ? m_title : m_pathName; }

bool CDocument::OnOpenDocument(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  // Read before DeleteContents, so an unreadable file leaves the present data untouched.
  if (!ReadWholeFile(path, bytes, error)) {
    ShowMessageBox(FormatResString(IDS_FAILED_TO_OPEN_DOC, {path}), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  DeleteContents();
  SetModifiedFlag(true);  // while loading: a failed load leaves a document that is not clean
  try {
    CArchiveStream archive(bytes);
    Serialize(archive);
  } catch (const CUserException&) {
    DeleteContents();
    return false;
  } catch (const std::exception&) {
    DeleteContents();
    ShowMessageBox(FormatResString(IDS_INVALID_FORMAT, {path}), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

bool CDocument::OnSaveDocument(const std::string& path) {
  CArchiveStream archive;
  std::string error;
  bool written = false;
  try {
    // Serializes into memory first, so an exception here leaves the existing file as it was.
    Serialize(archive);
    written = WriteFileAtomically(path, archive.Data(), kDocumentFileMode, error);
  } catch (const CUserException&) {
    return false;
  } catch (const std::exception&) {
    written = false;
  }
  if (!written) {
    ShowMessageBox(FormatResString(IDS_FAILED_TO_SAVE_DOC, {path}), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

void CDocument::OnCloseDocument() {
  // Frames leave the document as they close; stop even when one does not.
  const std::vector<CView*> views = m_views;
  // Closing one frame can take several views with it, hence the check against the live list.
  for (CView* view : views) {
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) continue;
    view->CloseParentFrame();
  }
  for (CView* view : std::vector<CView*>(m_views)) RemoveView(view);
  DeleteContents();
}

// Answering No returns true without saving: the caller may go on, and the flag stays set.
bool CDocument::SaveModified() {
  if (!IsModified()) return true;
  const std::string name = m_pathName.empty() ? m_title : FileNameOf(m_pathName);
  switch (ShowMessageBox(FormatResString(IDS_ASK_TO_SAVE, {name}),
                         MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
      return false;
    case IDYES:
      return DoFileSave();
    default:
      return true;
  }
}

// With views in two frames, closing the first asks nothing; closing the second asks. A document
// without views also asks.
bool CDocument::CanCloseFrame(IDocFrame* frame) {
  for (CView* view : m_views) {
    if (view->GetParentFrame() != frame) return true;  // another frame still shows it
  }
  return SaveModified();
}

// An empty path name makes DoSave ask for one.
bool CDocument::DoFileSave() { return DoSave(m_pathName, true); }

bool CDocument::DoSave(const std::string& path, bool replace) {
  std::string target = path;
  if (target.empty()) {
    std::string proposal = m_title;
    std::string filterName, extension;
    if (m_template) {
      filterName = m_template->GetDocString(CDocTemplate::filterName);
      extension = m_template->GetDocString(CDocTemplate::filterExt);
      // The title "Doc3" with extension ".tna" proposes "Doc3.tna". A title that already contains
      // a dot is proposed unchanged.
      if (!extension.empty() && proposal.find('.') == std::string::npos) proposal += extension;
    }
    target = DocumentDialogs().GetSaveFileName(proposal, filterName, extension);
    if (target.empty()) return false;  // cancelled
  }
  if (!OnSaveDocument(target)) return false;
  // Only after a successful write, so a failed Save As keeps the old path and title. With replace
  // false they are kept in any case.
  if (replace) SetPathName(target);
  return true;
}
