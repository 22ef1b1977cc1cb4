#include "CGatekeeperChildFrame.h"

#include "CBaseTableView.h"
#include "CDocument.h"
#include "CRecordTableModel.h"
#include "CAdminDoc.h"
#include "CKernelData.h"
#include "CSystemLoggingParam.h"
#include "DocumentHints.h"

#include "util/StringTable.h"

#include <QCloseEvent>
#include <QTimer>

CGatekeeperChildFrame::CGatekeeperChildFrame(CDocTemplate* tpl, CDocument* doc, unsigned kind,
                                             QWidget* parent)
    : CConsoleChildFrame(tpl, doc, kind, parent), m_title(LoadResString(TitleIdOf(kind))) {}

CGatekeeperChildFrame::~CGatekeeperChildFrame() { Detach(); }

unsigned CGatekeeperChildFrame::TitleIdOf(unsigned templateId) {
  switch (templateId) {
    case 403:
      return 1057;  // Login Status
    case 404:
      return 1058;  // Event Log
    case 407:
      return 1174;  // Web Browser
    case 406:
      return 1533;  // LDAP Servers
    case 408:
      return 1634;  // Mitel PBX
    case 409:
      return 1706;  // Sonora
    case 410:
      return 1712;  // Parapet Servers
    default:
      return 0;
  }
}

void CGatekeeperChildFrame::SetKernelData(CKernelData* server) {
  if (m_server != server) Detach();
  m_server = server;
  if (server) {
    // The workspace keeps it with the window and binds the window to it again.
    if (server->GetConnection())
      setProperty("serverAddress",
                  QString::fromStdString(server->GetConnection()->GetServerAddress()));
    server->AttachView(this);
    // The event log keeps its filters in the server's layout, made when it first opens.
    if (GetFrameKind() == IDR_FRAME_SYSTEM_LOGGING)
      CSystemLoggingParam::ForServer(dynamic_cast<CAdminDoc*>(GetDocument()), server);
  }
  if (auto* table = dynamic_cast<CBaseTableView*>(View())) table->SetServer(server);
  UpdateFrameTitle();
}

bool CGatekeeperChildFrame::SelectRecord(const std::string& key) {
  auto* table = dynamic_cast<CBaseTableView*>(View());
  const CBaseData* data = table && table->Model() ? table->Model()->Browser().Table() : nullptr;
  // A key of another length names no record of the table.
  if (!data || key.size() != data->GetKeyLength()) return false;
  return table->SelectRecord(reinterpret_cast<const uint8_t*>(key.data())) > 0;
}

void CGatekeeperChildFrame::Detach() {
  if (!m_server) return;
  m_server->DetachView(this);
  m_server = nullptr;
}

void CGatekeeperChildFrame::closeEvent(QCloseEvent* event) {
  CBaseChildFrame::closeEvent(event);
  // The window is deleted later, and a closing document deletes its servers before that.
  if (event->isAccepted()) Detach();
}

void CGatekeeperChildFrame::UpdateFrameTitle() {
  std::string title = GetDocument() ? GetDocument()->GetTitle() : std::string();
  if (m_server) {
    const std::string address =
        m_server->GetConnection() ? m_server->GetConnection()->GetServerAddress() : std::string();
    title += " - " + m_server->GetSysName() + " (" + address + ")";
  }
  title += " - " + m_title;
  setWindowTitle(QString::fromStdString(title));
}

void CGatekeeperChildFrame::OnDocumentUpdate(int hint, CKernelData* server) {
  if (!m_server || server != m_server) return;
  switch (hint) {
    case HINT_SERVER_REMOVED:
      Detach();
      // Closing while the document walks its frames: after it.
      QTimer::singleShot(0, this, [this] { CloseWithoutAsking(); });
      break;
    case HINT_DB_AFTER:
      if (m_server->FindAdminInLastMessage() && m_server->GetAdminLevel() <= 1) {
        Detach();
        QTimer::singleShot(0, this, [this] { CloseWithoutAsking(); });
      }
      break;
    case HINT_SERVER_DATA_CHANGED:
      UpdateFrameTitle();
      break;
    default:
      break;
  }
}
