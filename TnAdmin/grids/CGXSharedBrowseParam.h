#pragma once

// The shared layout of a grid window: the grid parameter that the windows of one server and
// one view name borrow, stored with the server in the console document. It adds the version
// of the layout it holds to the layout itself; a view that attaches a stored parameter of
// another version merges it into its current layout (CheckParamVersion).

#include "CGXGridParam.h"
#include "GridLayoutData.h"

#include <cstdint>
#include <functional>
#include <memory>

class CGXSharedBrowseParam : public CGXGridParam {
  DECLARE_SERIAL(CGXSharedBrowseParam)

 public:
  static constexpr uint16_t kSchema = 256;
  static constexpr uint8_t kObjectVersion = 2;

  // Made by a load: the version is not known yet.
  CGXSharedBrowseParam() = default;
  explicit CGXSharedBrowseParam(int32_t layoutVersion) : m_layoutVersion(layoutVersion) {}

  // Object version, layout version, then the layout. A refused head shows "Invalid file
  // version (Bad object version)" and throws CUserException; a damaged layout throws
  // CArchiveException.
  void Serialize(CArchiveStream& archive) override;
  // Everything the other parameter holds, its layout version included.
  virtual void CopyFrom(const CGXSharedBrowseParam& other);

  int32_t GetLayoutVersion() const { return m_layoutVersion; }
  void SetLayoutVersion(int32_t version) { m_layoutVersion = version; }
  GridLayoutData& Layout() { return m_layout; }
  const GridLayoutData& Layout() const { return m_layout; }

 private:
  int32_t m_layoutVersion = -1;
  GridLayoutData m_layout;
};

// Brings a stored parameter to the view's layout version (viewVersion). Equal versions:
// false, nothing changes. A newer stored layout shows 2034 and is merged all the same. A
// stored version below `minimum` is handed to `replace` (true). Otherwise `create` makes the
// current layout, the stored named and base styles are merged into it attribute by attribute
// (the user's settings survive), and the stored parameter takes the result, keeping its name
// and undo-recording setting (true).
bool CheckParamVersion(CGXSharedBrowseParam& param, int32_t viewVersion, int32_t minimum,
                       const std::function<std::unique_ptr<CGXSharedBrowseParam>()>& create,
                       const std::function<void(CGXSharedBrowseParam&)>& replace = {});
