#include "QtServerHandOver.h"

#include "CServerLoadProgress.h"
#include "link/CAdminKernelConnection.h"
#include "link/CServerConnection.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <memory>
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

// The latest progress report of a connection; at most one hand-over waits for the GUI
// thread, which then reads the newest figures.
struct ProgressReport {
  QString server;
  std::atomic<int> msgId{0};
  std::atomic<int64_t> received{0};
  std::atomic<int64_t> total{0};
  std::atomic<bool> posted{false};
  bool shown = false;  // GUI thread
};

void DeliverProgress(ProgressReport& report) {
  report.posted = false;
  const int64_t total = report.total.load();
  CServerLoadProgress& progress = CServerLoadProgress::Instance();
  if (total <= 0) {
    if (report.shown) emit progress.Ended(report.server);
    report.shown = false;
    return;
  }
  report.shown = true;
  emit progress.Receiving(report.server, report.msgId.load(), report.received.load(), total);
}

class CQtServerWaker : public IServerMessageWaker {
 public:
  CQtServerWaker(CServerConnection& connection, QObject* context)
      : m_connection(connection), m_context(context), m_report(std::make_shared<ProgressReport>()) {
    m_report->server = QString::fromStdString(connection.GetServerAddress());
  }

  ~CQtServerWaker() override {
    if (m_report->shown && QThread::currentThread() == qApp->thread())
      emit CServerLoadProgress::Instance().Ended(m_report->server);
    if (m_context == nullptr) return;
    if (m_context->thread() == QThread::currentThread()) {
      delete m_context;
    } else {
      m_context->deleteLater();
    }
  }

  bool Wake() override { return PostWake(&m_connection, m_context); }

  void ReceiveProgress(uint8_t msgId, int64_t received, int64_t total) override {
    m_report->msgId = msgId;
    m_report->received = received;
    m_report->total = total;
    if (m_report->posted.exchange(true)) return;
    std::shared_ptr<ProgressReport> report = m_report;
    QMetaObject::invokeMethod(
        m_context, [report] { DeliverProgress(*report); }, Qt::QueuedConnection);
  }

  void Handling(uint8_t msgId, int64_t length, bool begin) override {
    CServerLoadProgress& progress = CServerLoadProgress::Instance();
    if (begin) {
      m_report->shown = true;
      emit progress.Handling(m_report->server, msgId, length);
    } else if (m_report->shown) {
      m_report->shown = false;
      emit progress.Ended(m_report->server);
    }
  }

 private:
  CServerConnection& m_connection;
  QObject* m_context;
  std::shared_ptr<ProgressReport> m_report;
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
