#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <nlohmann/json.hpp>

// A stand-in for the daemon's control endpoint on 127.0.0.1: it accepts connections, records
// every byte it receives and writes whatever the test tells it to.
class FakeDaemon : public QObject {
  Q_OBJECT

 public:
  // Listens on `port`, or on a free one when 0.
  explicit FakeDaemon(quint16 port = 0);

  quint16 port() const { return m_port; }
  bool listen();
  void stopListening() { m_server.close(); }

  qsizetype connectionCount() const { return m_connections.size(); }
  // How many accepted connections the client has not closed.
  qsizetype openConnectionCount() const;
  QByteArray received(qsizetype connection) const { return m_connections.at(connection).received; }
  // The complete request lines of all connections, decoded, in order of arrival.
  QList<nlohmann::ordered_json> requests() const;

  // Writes to the newest connection that the client has not closed.
  void send(const QByteArray& bytes);
  // {"type":"response","id":<the request's id>} followed by `fields`, as one line.
  void respond(const nlohmann::ordered_json& request,
               const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());
  void closeNewest();

  bool waitForConnections(qsizetype count, int timeoutMs = 5000);
  bool waitForRequests(qsizetype count, int timeoutMs = 5000);

 private:
  QTcpSocket* newestOpen() const;

  struct Connection {
    QPointer<QTcpSocket> socket;
    QByteArray received;
    bool closed = false;
  };

  // Before the server, whose sockets report their end to these records as they are deleted.
  QList<Connection> m_connections;
  QTcpServer m_server;
  quint16 m_port;
};
