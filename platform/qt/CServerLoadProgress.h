#pragma once

// Progress of long server messages (a server's database), on the GUI thread: the
// connections' wakers hand each report over as they hand over messages, and a status-bar
// pane listens. Per server: Receiving while the bytes arrive, Handling while the message is
// handled, Ended when it is done or will not come.

#include <QObject>
#include <QString>

class CServerLoadProgress : public QObject {
  Q_OBJECT

 public:
  static CServerLoadProgress& Instance();

 signals:
  void Receiving(const QString& server, int msgId, qint64 received, qint64 total);
  void Handling(const QString& server, int msgId, qint64 length);
  void Ended(const QString& server);

 private:
  CServerLoadProgress() = default;
};
