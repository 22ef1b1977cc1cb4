// Rebooting nodes through node commands.
#include "CAdminDoc.h"
#include "NodeOpsPending.h"

void CAdminDoc::RebootNode(const CNodeSelection&) { nodeops::TellNotAvailable(); }
