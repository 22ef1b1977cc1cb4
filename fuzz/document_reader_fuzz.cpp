// Feeds arbitrary bytes to the reader of the console's document file: the version object,
// the servers (each a CKernelData record with its connection and saved grid layouts), the
// document's grid layouts and the view-filter id. A broken file throws one of the archive's
// exceptions and nothing else. The same bytes then go through the document itself
// (CAdminDoc::Serialize): a file it loads saves and loads again with the same content.
// The servers' saved layouts are the table views' shared layouts (CGXSharedBrowseParam),
// whose reader bounds every count and text; the bytes are also read as one such layout and
// as a node-status tab's layout (CNSVParam), which the document keeps by tab name.
#include "CAdminDoc.h"
#include "CAdminDocVersion.h"
#include "CArchiveStream.h"
#include "CGXGridParam.h"
#include "CGXSharedBrowseParam.h"
#include "CKernelData.h"
#include "CNSVParam.h"
#include "ConsoleStrings.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

bool LoadDocument(CAdminDoc& doc, const uint8_t* data, size_t size) {
  CArchiveStream in(data, size);
  try {
    doc.Serialize(in);
    return true;
  } catch (const CArchiveException&) {
  } catch (const CUserException&) {
  }
  doc.DeleteContents();
  return false;
}

// The bytes as one stored layout of the kind: refused or read whole, and what is read stores
// and reads back the same (its layout, and what `same` compares of the rest).
template <typename Param, typename Same>
void AsLayout(const uint8_t* data, size_t size, Same same) {
  Param param;
  try {
    CArchiveStream in(data, size);
    param.Serialize(in);
  } catch (const CArchiveException&) {
    return;
  } catch (const CUserException&) {
    return;
  }
  CArchiveStream out;
  param.Serialize(out);
  Param again;
  CArchiveStream in(out.Data());
  again.Serialize(in);
  if (!(again.Layout() == param.Layout()) || !same(again, param)) std::abort();
}

// One of the table views' shared layouts.
void AsSharedLayout(const uint8_t* data, size_t size) {
  AsLayout<CGXSharedBrowseParam>(data, size, [](const auto& a, const auto& b) {
    return a.GetLayoutVersion() == b.GetLayoutVersion();
  });
}

// A node-status tab's layout, with its user columns.
void AsNodeStatusLayout(const uint8_t* data, size_t size) {
  AsLayout<CNSVParam>(data, size, [](const auto& a, const auto& b) {
    return a.UserColumns() == b.UserColumns() && a.GetVisibilityWord() == b.GetVisibilityWord() &&
           a.GetColumnListVersion() == b.GetColumnListVersion();
  });
}

void ThroughTheDocument(const uint8_t* data, size_t size) {
  CAdminDoc doc;
  if (!LoadDocument(doc, data, size)) return;
  CArchiveStream out;
  doc.Serialize(out);
  CAdminDoc again;
  if (!LoadDocument(again, out.Data().data(), out.Data().size())) std::abort();
  if (again.GetServerCount() != doc.GetServerCount() ||
      again.GetGridLayoutCount() != doc.GetGridLayoutCount() ||
      again.GetCurrentFilterId() != doc.GetCurrentFilterId())
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool strings = (RegisterConsoleStrings(), true);
  (void)strings;
  CArchiveStream in(data, size);
  std::vector<std::unique_ptr<CObject>> objects;
  try {
    auto version = in.ReadObject(&CAdminDocVersion::classInfo);
    const uint32_t fileVersion =
        version ? static_cast<CAdminDocVersion*>(version.get())->GetVersion() : 0;
    const uint32_t servers = in.ReadCount();
    for (uint32_t i = 0; i < servers && in.Remaining() > 0; ++i)
      objects.push_back(in.ReadObject(&CKernelData::classInfo));
    const uint32_t layouts = in.ReadCount();
    for (uint32_t i = 0; i < layouts && in.Remaining() > 0; ++i)
      objects.push_back(in.ReadObject(&CGXGridParam::classInfo));
    if (fileVersion > 256) {
      uint32_t filter = 0;
      in >> filter;
    }
  } catch (const CArchiveException&) {
  } catch (const CUserException&) {
  }
  // What was read can be written again.
  CArchiveStream out;
  for (const auto& object : objects) out.WriteObject(object.get());
  ThroughTheDocument(data, size);
  AsSharedLayout(data, size);
  AsNodeStatusLayout(data, size);
  return 0;
}
