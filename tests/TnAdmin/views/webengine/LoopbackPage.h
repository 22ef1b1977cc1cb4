#pragma once

// A one-page HTTP server on a loopback address for the web view's tests: every request gets
// the same small page, which refers to nothing else. Runs on the GUI thread's event loop.

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

class LoopbackPage : public QObject {
 public:
  LoopbackPage(QString title, QString body) : m_title(std::move(title)), m_body(std::move(body)) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  // Listens on the address at a free port; false when it cannot.
  bool Listen(const QString& address) { return m_server.listen(QHostAddress(address), 0); }
  QString Url(const QString& path = QStringLiteral("/")) const {
    return QStringLiteral("http://%1:%2%3")
        .arg(m_server.serverAddress().toString())
        .arg(m_server.serverPort())
        .arg(path);
  }
  int Requests() const { return m_requests; }

 private:
  void Answer(QTcpSocket* socket) {
    QByteArray& pending = m_pending[socket];
    pending += socket->readAll();
    if (!pending.contains("\r\n\r\n")) return;
    const bool favicon = pending.startsWith("GET /favicon");
    m_pending.remove(socket);
    ++m_requests;
    QByteArray page;
    QByteArray status = "200 OK";
    if (favicon) {
      status = "404 Not Found";
    } else {
      page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + m_title.toUtf8() +
             "</title></head><body style=\"font-family:sans-serif\"><h1>" + m_title.toUtf8() +
             "</h1><p>" + m_body.toUtf8() + "</p></body></html>";
    }
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n" +
                  "Content-Length: " + QByteArray::number(page.size()) +
                  "\r\nConnection: close\r\n\r\n" + page);
    socket->disconnectFromHost();
  }

  QTcpServer m_server;
  QString m_title, m_body;
  QHash<QTcpSocket*, QByteArray> m_pending;
  int m_requests = 0;
};
