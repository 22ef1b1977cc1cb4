#pragma once

// The status bar's load progress: while a server's database arrives, "receiving n of m MB"
// with a bar; while the console handles it, "building the tree". Hidden otherwise. It
// listens to CServerLoadProgress; several servers show the one that reported last.

#include <QString>
#include <QWidget>

#include <map>

class QLabel;
class QProgressBar;

class CLoadProgressPane : public QWidget {
  Q_OBJECT

 public:
  static constexpr unsigned IDS_RECEIVING = 61707;
  static constexpr unsigned IDS_BUILDING = 61708;

  explicit CLoadProgressPane(QWidget* parent = nullptr);

  QString Text() const;
  QProgressBar* Bar() const { return m_bar; }

  void OnReceiving(const QString& server, qint64 received, qint64 total);
  // Handling runs on this thread without returning to the event loop: the pane paints now.
  void OnHandling(const QString& server);
  void OnEnded(const QString& server);

 private:
  struct State {
    bool building = false;
    qint64 received = 0;
    qint64 total = 0;
  };
  void ShowState(const QString& server);

  QLabel* m_label = nullptr;
  QProgressBar* m_bar = nullptr;
  std::map<QString, State> m_servers;
  QString m_shown;
};
