/*
 * Registers the grid parameter class as loadable and leaves serialising to CObject.
 */
#include "CGXGridParam.h"

#include "CArchiveStream.h"

IMPLEMENT_SERIAL(CGXGridParam, nullptr, CGXGridParam::kSchema, true)

void CGXGridParam::Serialize(CArchiveStream& archive) { CObject::Serialize(archive); }
