#pragma once

// Opening the per-server table windows: by view name ("Login Status", "LDAP Servers",
// "Mitel PBX", "Sonora", "Parapet Servers") an attached window of that kind of the server is
// brought to the front, else a new one is made from its template and bound to the server.
// The application installs what makes a frame from a template.

#include "CGatekeeperChildFrame.h"

#include <functional>
#include <string>

class CAdminDoc;
class CBaseTableView;
class CDocTemplate;
class CDocument;
class CKernelData;
class CNodeSelection;

// The template id of a view name, 0 for none.
unsigned ServerViewTemplateId(const std::string& name);

// Makes a frame from the template with that id for the document (the application's
// template manager); false when none was made. The server to bind is PendingServerViewServer.
using ServerFrameMaker = std::function<bool(unsigned templateId, CDocument& doc)>;
void SetServerFrameMaker(ServerFrameMaker maker);

// The server a frame being made belongs to (null outside OpenServerView).
CKernelData* PendingServerViewServer();

// The frame and view of a per-server template (403, 406, 408, 409, 410), bound to the server
// (null: none yet); null for other ids.
CGatekeeperChildFrame* CreateServerViewFrame(unsigned templateId, CDocTemplate* tpl, CDocument* doc,
                                             CKernelData* server);

// Brings the server's window of that view to the front or opens one; true when a window
// shows it.
bool OpenServerView(CAdminDoc& doc, CKernelData* server, const std::string& name);
// The same for every distinct server of the selection.
void OpenServerViews(CAdminDoc& doc, const CNodeSelection& selection, const std::string& name);
