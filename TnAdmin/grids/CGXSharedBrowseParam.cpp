/*
 * Saves and loads a grid layout with its version number, and brings a stored layout up to the
 * version a view expects. Serialize lets the base class go first, then handles the version bytes,
 * then hands the rest to GridLayoutData. CheckParamVersion works on the loaded result: it builds a
 * current layout, lays the stored styles over it and moves the outcome back into the same
 * parameter object.
 */
#include "CGXSharedBrowseParam.h"

#include "CArchiveStream.h"

#include "util/StringTable.h"
#include "util/UserInteraction.h"

IMPLEMENT_SERIAL(CGXSharedBrowseParam, &CGXGridParam::classInfo, CGXSharedBrowseParam::kSchema,
                 true)

namespace {
constexpr unsigned kBadObjectVersionId = 1078;
constexpr unsigned kNewerLayoutId = 2034;

// Never returns, so a load stops before any layout bytes are read under a wrong assumption about
// their format.
[[noreturn]] void RefuseVersion() {
  ShowMessageBox(LoadResString(kBadObjectVersionId), MB_OK);
  throw CUserException();
}
}  // namespace

void CGXSharedBrowseParam::Serialize(CArchiveStream& archive) {
  CGXGridParam::Serialize(archive);
  if (archive.IsStoring()) {
    archive << kObjectVersion << m_layoutVersion;
    m_layout.Write(archive);
    return;
  }
  uint8_t objectVersion = 0;
  archive >> objectVersion;
  if (objectVersion > kObjectVersion) RefuseVersion();
  // Object version 1 has no layout version field, so nothing is read for it and 0 marks the layout
  // as old.
  if (objectVersion < 2) {
    m_layoutVersion = 0;
  } else {
    int32_t stored = 0;
    archive >> stored;
    if (m_layoutVersion >= 0) RefuseVersion();
    m_layoutVersion = stored;
  }
  m_layout.Read(archive);
}

void CGXSharedBrowseParam::CopyFrom(const CGXSharedBrowseParam& other) {
  m_layout = other.m_layout;
  m_layoutVersion = other.m_layoutVersion;
}

bool CheckParamVersion(CGXSharedBrowseParam& param, int32_t viewVersion, int32_t minimum,
                       const std::function<std::unique_ptr<CGXSharedBrowseParam>()>& create,
                       const std::function<void(CGXSharedBrowseParam&)>& replace) {
  const int32_t stored = param.GetLayoutVersion();
  if (viewVersion == stored) return false;
  if (viewVersion < stored) ShowMessageBox(LoadResString(kNewerLayoutId), MB_OK | MB_ICONERROR);
  // Too old to merge: with minimum 3, a stored 2 goes to replace and a stored 3 is merged. The
  // version is not set here.
  if (stored < minimum) {
    if (replace) replace(param);
    return true;
  }
  std::unique_ptr<CGXSharedBrowseParam> fresh = create ? create() : nullptr;
  if (!fresh) fresh = std::make_unique<CGXSharedBrowseParam>(viewVersion);
  GridLayoutData& current = fresh->Layout();
  const GridLayoutData& old = param.Layout();
  // A current style without a stored namesake keeps its own values.
  for (GridStyle& style : current.styles)
    if (const GridStyle* kept = old.FindStyle(style.name)) style.ChangeStyle(*kept);
  for (size_t i = 0; i < current.baseStyles.size(); ++i)
    current.baseStyles[i].ChangeStyle(old.baseStyles[i]);
  // These copies must come before the move below, because old refers to the very layout that the
  // move overwrites.
  current.name = old.name;
  current.properties.undoRecording = old.properties.undoRecording;
  param.Layout() = std::move(current);
  param.SetLayoutVersion(viewVersion);
  return true;
}
