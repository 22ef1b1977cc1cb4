#include "QtServerHandOver.h"

#include "link/CServerConnection.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

namespace {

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

  bool Wake() override {
    CServerConnection* connection = &m_connection;
    return QMetaObject::invokeMethod(
        m_context, [connection] { connection->DispatchNextHandedOver(); }, Qt::QueuedConnection);
  }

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
