#include "QtServerHandOver.h"

#include "link/CAdminKernelConnection.h"
#include "link/CServerConnection.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <vector>

namespace {

struct PutAside {
  CServerConnection* connection;
  QPointer<QObject> context;  // gone when the connection stopped: the wake-up is dropped
};

// Wake-ups delivered while a modal dialog was open. GUI thread only.
std::vector<PutAside>& PutAsideWakes() {
  static std::vector<PutAside> wakes;
  return wakes;
}

void DeliverWake(CServerConnection* connection, QObject* context) {
  if (CAdminKernelConnection::IsModalDialogOpen()) {
    PutAsideWakes().push_back({connection, QPointer<QObject>(context)});
    return;
  }
  connection->DispatchNextHandedOver();
}

bool PostWake(CServerConnection* connection, QObject* context) {
  return QMetaObject::invokeMethod(
      context, [connection, context] { DeliverWake(connection, context); }, Qt::QueuedConnection);
}

class CQtServerWaker : public IServerMessageWaker {
 public:
  CQtServerWaker(CServerConnection& connection, QObject* context)
      : m_connection(connection), m_context(context) {}

  ~CQtServerWaker() override {
    if (m_context == nullptr) return;
    if (m_context->thread() == QThread::currentThread()) {
      delete m_context;
    } else {
      m_context->deleteLater();
    }
  }

  bool Wake() override { return PostWake(&m_connection, m_context); }

 private:
  CServerConnection& m_connection;
  QObject* m_context;
};

}  // namespace

CQtServerHandOver::CQtServerHandOver() { m_previous = SetServerHandOverFactory(this); }

CQtServerHandOver::~CQtServerHandOver() {
  if (ServerHandOverFactory() == this) SetServerHandOverFactory(m_previous);
}

std::unique_ptr<IServerMessageWaker> CQtServerHandOver::CreateWaker(CServerConnection& connection) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return nullptr;
  auto* context = new QObject;
  context->setObjectName(QStringLiteral("XRSrvrMsgMrshl") +
                         QString::fromStdString(connection.GetServerAddress()));
  if (context->thread() != application->thread()) context->moveToThread(application->thread());
  return std::make_unique<CQtServerWaker>(connection, context);
}

void ResumeServerMessages() {
  std::vector<PutAside> wakes;
  wakes.swap(PutAsideWakes());
  for (const PutAside& wake : wakes) {
    if (wake.context) PostWake(wake.connection, wake.context);
  }
  ReplayDeferredMessages();
}
