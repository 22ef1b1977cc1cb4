/*
 * Creates, loads and closes the documents of one type and owns them throughout. Opening runs in a
 * fixed order: document, frame, data, then the first update of the views, so views never show a
 * half-loaded document. A failure at any step after creation goes through CloseDocument, which
 * removes the document again. The manager uses MatchDocType to choose between templates.
 */
#include "CDocTemplate.h"

#include "CDocument.h"
#include "CView.h"
#include "FrameworkStrings.h"
#include "util/StringTable.h"

#include <algorithm>
#include <cctype>

CDocTemplate::CDocTemplate(unsigned resourceId, std::string docString,
                           DocumentFactory createDocument, unsigned menuId, unsigned acceleratorId,
                           unsigned iconId)
    : m_resourceId(resourceId),
      m_docString(std::move(docString)),
      m_createDocument(std::move(createDocument)),
      m_menuId(menuId),
      m_acceleratorId(acceleratorId),
      m_iconId(iconId) {}

CDocTemplate::~CDocTemplate() { CloseAllDocuments(); }

// Skips index newlines, then takes the text up to the next one or the end. With "Main\nDoc\nNew"
// and index 2, start moves from 0 to 5 to 9 and the result is "New". A missing field gives an
// empty string.
std::string CDocTemplate::GetDocString(DocStringIndex index) const {
  size_t start = 0;
  for (int field = 0; field < index; ++field) {
    const size_t nl = m_docString.find('\n', start);
    if (nl == std::string::npos) return {};
    start = nl + 1;
  }
  const size_t end = m_docString.find('\n', start);
  return m_docString.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool CDocTemplate::CreateNewFrame(CDocument& doc) {
  // Without a frame factory this succeeds, so documents can exist with no window.
  if (!m_createFrame) return true;
  // Remembered so that views already showing the document do not get a second initial update.
  const std::vector<CView*> before = doc.GetViews();
  if (!m_createFrame(*this, doc)) return false;
  // Another window on a document that is already there shows it at once; a document being
  // opened updates its views once it is loaded.
  if (m_opening != &doc) {
    for (CView* view : std::vector<CView*>(doc.GetViews()))
      if (std::find(before.begin(), before.end(), view) == before.end()) view->OnInitialUpdate();
  }
  return true;
}

std::vector<CDocument*> CDocTemplate::GetDocuments() const {
  std::vector<CDocument*> docs;
  docs.reserve(m_documents.size());
  for (const auto& doc : m_documents) docs.push_back(doc.get());
  return docs;
}

CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_createDocument) return nullptr;
  std::unique_ptr<CDocument> doc = m_createDocument();
  if (!doc) return nullptr;
  doc->m_template = this;
  m_documents.push_back(std::move(doc));
  return m_documents.back().get();
}

CDocument* CDocTemplate::OpenDocumentFile(const std::string& path) {
  CDocument* doc = CreateNewDocument();
  if (!doc) return nullptr;
  // Tells CreateNewFrame to hold back the initial updates, which would otherwise run on an empty
  // document.
  m_opening = doc;
  const bool framed = CreateNewFrame(*doc);
  m_opening = nullptr;
  if (!framed) {
    CloseDocument(doc);
    return nullptr;
  }
  if (path.empty()) {
    SetDefaultTitle(*doc);
    if (!doc->OnNewDocument()) {
      CloseDocument(doc);
      return nullptr;
    }
    // Counted only on success, so a failed attempt does not use up a number. Closing a document
    // does not give its number back.
    ++m_untitledCount;
  } else {
    if (!doc->OnOpenDocument(path)) {
      CloseDocument(doc);
      return nullptr;
    }
    // After the load, so a file that failed to open never enters the recent-file list.
    doc->SetPathName(path);
  }
  for (CView* view : std::vector<CView*>(doc->GetViews())) view->OnInitialUpdate();
  return doc;
}

// Does not ask about unsaved changes; callers do that first. The document leaves the list before
// OnCloseDocument runs, so a nested call for it finds nothing and returns. It is deleted when
// owned goes out of scope.
void CDocTemplate::CloseDocument(CDocument* doc) {
  auto it = std::find_if(m_documents.begin(), m_documents.end(),
                         [doc](const auto& owned) { return owned.get() == doc; });
  if (it == m_documents.end()) return;
  std::unique_ptr<CDocument> owned = std::move(*it);
  m_documents.erase(it);
  owned->OnCloseDocument();
}

void CDocTemplate::CloseAllDocuments() {
  while (!m_documents.empty()) CloseDocument(m_documents.back().get());
}

// With the document name "Doc" and two new documents so far, the title is "Doc3".
void CDocTemplate::SetDefaultTitle(CDocument& doc) {
  std::string name = GetDocString(docName);
  if (name.empty()) {
    doc.SetTitle(LoadResString(IDS_UNTITLED));
    return;
  }
  doc.SetTitle(name + std::to_string(m_untitledCount + 1));
}

// Paths are compared as plain text, so the caller must pass the form FullPath gives. The extension
// is compared as a suffix without regard to case: "a.TNA" fits ".tna". The size test keeps the
// subtraction from wrapping on short paths.
CDocTemplate::Confidence CDocTemplate::MatchDocType(const std::string& path,
                                                    CDocument*& match) const {
  match = nullptr;
  for (const auto& doc : m_documents) {
    if (!doc->GetPathName().empty() && doc->GetPathName() == path) {
      match = doc.get();
      return yesAlreadyOpen;
    }
  }
  const std::string ext = GetDocString(filterExt);
  if (!ext.empty() && path.size() >= ext.size()) {
    std::string tail = path.substr(path.size() - ext.size());
    auto lower = [](std::string s) {
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    if (lower(tail) == lower(ext)) return yesAttemptNative;
  }
  return m_createDocument ? maybeAttemptForeign : noAttempt;
}
