// Update descriptors come from outside: any bytes must read without harm, and a node-type
// code that names a kind must read back as the same kind.
#include "NodeTypeCodes.h"
#include "SUxml.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SUxml reader(QStringLiteral("fuzz.xml"));
  if (!reader.CreateDocument()) std::abort();
  if (!reader.LoadContent(
          QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))))
    return 0;
  const uint64_t mask = NodeTypeNameToMask(reader.GetNodeType());
  if (mask != 0 && NodeTypeNameToMask(NodeTypeMaskToName(mask)) != mask) std::abort();
  (void)DescriptorNumber(reader.GetZRTVersion());
  (void)DescriptorNumber(reader.GetAppVersion());
  (void)reader.GetParameters();
  return 0;
}
