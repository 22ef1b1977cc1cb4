// Feeds arbitrary bytes to the console document's file reader (CAdminDoc::Serialize): the
// version object, the servers, the grid layouts and the filter id. A broken file ends in
// one of the archive's exceptions; a file that loads saves and loads again the same way.
#include "CAdminDoc.h"
#include "CArchiveStream.h"
#include "ConsoleStrings.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool Load(CAdminDoc& doc, const uint8_t* data, size_t size) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool strings = (RegisterConsoleStrings(), true);
  (void)strings;
  CAdminDoc doc;
  if (!Load(doc, data, size)) return 0;
  CArchiveStream out;
  doc.Serialize(out);
  CAdminDoc again;
  if (!Load(again, out.Data().data(), out.Data().size())) std::abort();
  if (again.GetServerCount() != doc.GetServerCount() ||
      again.GetGridLayoutCount() != doc.GetGridLayoutCount() ||
      again.GetCurrentFilterId() != doc.GetCurrentFilterId())
    std::abort();
  return 0;
}
