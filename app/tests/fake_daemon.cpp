#include "fake_daemon.h"

#include <QTest>

FakeDaemon::FakeDaemon(quint16 port) : m_port(port) {
  connect(&m_server, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
      const qsizetype index = m_connections.size();
      m_connections.append({socket, {}, false});
      connect(socket, &QTcpSocket::readyRead, this,
              [this, index] { m_connections[index].received += m_connections[index].socket->readAll(); });
      connect(socket, &QTcpSocket::disconnected, this, [this, index] { m_connections[index].closed = true; });
    }
  });
  listen();
}

bool FakeDaemon::listen() {
  if (!m_server.listen(QHostAddress::LocalHost, m_port)) return false;
  m_port = m_server.serverPort();
  return true;
}

qsizetype FakeDaemon::openConnectionCount() const {
  return std::count_if(m_connections.begin(), m_connections.end(), [](const auto& c) { return !c.closed; });
}

QList<nlohmann::ordered_json> FakeDaemon::requests() const {
  QList<nlohmann::ordered_json> result;
  for (const auto& connection : m_connections) {
    const QByteArray complete = connection.received.left(connection.received.lastIndexOf('\n') + 1);
    for (const QByteArray& line : complete.split('\n')) {
      if (!line.isEmpty()) result.append(nlohmann::ordered_json::parse(line.toStdString()));
    }
  }
  return result;
}

QTcpSocket* FakeDaemon::newestOpen() const {
  for (auto c = m_connections.rbegin(); c != m_connections.rend(); ++c)
    if (!c->closed) return c->socket;
  return nullptr;
}

void FakeDaemon::send(const QByteArray& bytes) {
  QTcpSocket* socket = newestOpen();
  socket->write(bytes);
  socket->flush();
}

void FakeDaemon::respond(const nlohmann::ordered_json& request, const nlohmann::ordered_json& fields) {
  nlohmann::ordered_json response = {{"type", "response"}, {"id", request.at("id")}};
  for (const auto& [key, value] : fields.items()) response[key] = value;
  send(QByteArray::fromStdString(response.dump()) + '\n');
}

void FakeDaemon::closeNewest() { newestOpen()->close(); }

bool FakeDaemon::waitForConnections(qsizetype count, int timeoutMs) {
  return QTest::qWaitFor([&] { return m_connections.size() >= count; }, timeoutMs);
}

bool FakeDaemon::waitForRequests(qsizetype count, int timeoutMs) {
  return QTest::qWaitFor([&] { return requests().size() >= count; }, timeoutMs);
}
