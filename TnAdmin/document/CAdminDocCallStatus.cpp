// Watching nodes and calls in the node-status view.
#include "CAdminDoc.h"
#include "NodeOpsPending.h"

void CAdminDoc::ShowInNodeStatusView(const CNodeSelection&) { nodeops::TellNotAvailable(); }
