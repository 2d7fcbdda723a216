#include "services/service_ipc.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <algorithm>

#include "services/daemon_message.h"
#include "services/failure.h"
#include "services/log_text.h"
#include "services/pending_command.h"

using nlohmann::ordered_json;

namespace {

// The most the socket holds of what the daemon sent before it is read and split into lines.
constexpr qint64 kReadBufferBytes = 64 * 1024;

QString typeOf(const ordered_json& command) {
  const auto type = command.find("type");
  if (type == command.end()) return {};
  return QString::fromStdString(type->is_string() ? type->get<std::string>() : type->dump());
}

ordered_json disconnectedEvent(const QString& reason) {
  return {{"type", "stateChanged"}, {"vpn_state", "disconnected"}, {"reason", reason.toStdString()}};
}

}  // namespace

ServiceIpc::ServiceIpc(QHostAddress host, quint16 port, Timing timing, DaemonOwner owner, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_port(port), m_timing(timing), m_owner(std::move(owner)) {
  m_reconnectTimer.setSingleShot(true);
  // The waits are whole seconds (1, 2, 4, ...), not 5% less as a coarse timer may make them.
  m_reconnectTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
    if (m_disposed) return;
    // Doubled before the attempt starts, so that its failure, however soon it comes, schedules
    // the next attempt with the longer delay; a success sets it back to 1.
    m_reconnectDelay = std::clamp(m_reconnectDelay * 2, 1, 10);
    connect();  // runs on by itself
  });
}

ServiceIpc::~ServiceIpc() { dispose(); }

QCoro::Task<bool> ServiceIpc::connect() {
  if (m_disposed) co_return false;
  if (m_socket) co_return true;

  QPointer<ServiceIpc> self(this);
  // The attempt's socket belongs to this coroutine until it is adopted, so it outlives the client
  // while the coroutine waits on it.
  auto socket = std::make_unique<QTcpSocket>();
  const QDeadlineTimer deadline(m_timing.connectTimeout);
  socket->connectToHost(m_host, m_port);
  // Waiting on the state rather than on a connect awaitable lets a refusal answer at once.
  while (socket->state() != QAbstractSocket::ConnectedState &&
         socket->state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
    co_await qCoro(socket.get(), &QAbstractSocket::stateChanged, remaining);
  }
  if (!self || self->m_disposed) co_return false;

  if (socket->state() != QAbstractSocket::ConnectedState) {
    const QString error = socket->state() == QAbstractSocket::UnconnectedState
                              ? socket->errorString()
                              : QStringLiteral("Connection timed out");
    socket->abort();
    m_refusal.clear();
    appLog(QStringLiteral("[IPC] Connect failed: ") + error);
    scheduleReconnect();
    co_return false;
  }
  // Nothing is sent to, or read from, a program other than the daemon.
  const bool trusted = co_await isDaemonPeer(socket->socketDescriptor(), m_owner, deadline);
  if (!self || self->m_disposed) co_return false;
  if (!trusted) {
    socket->abort();
    m_refusal = notTheDaemonText(m_host, m_port);
    appLog(QStringLiteral("[IPC] Connect failed: ") + m_refusal);
    postEvent(disconnectedEvent(m_refusal));
    scheduleReconnect();
    co_return false;
  }
  m_refusal.clear();
  // Two attempts can overlap (a reconnection and a caller); the first one to succeed is kept.
  if (m_socket) co_return true;
  adopt(socket.release());
  co_return true;
}

void ServiceIpc::adopt(QTcpSocket* socket) {
  socket->setParent(this);
  socket->setReadBufferSize(kReadBufferBytes);
  m_socket = socket;
  m_reader = Utf8LineReader();
  m_reconnectDelay = 1;
  appLog(QStringLiteral("[IPC] Connected to daemon"));
  QObject::connect(socket, &QTcpSocket::readyRead, this, &ServiceIpc::readAvailable);
  QObject::connect(socket, &QTcpSocket::disconnected, this, &ServiceIpc::onSocketClosed);
  QObject::connect(socket, &QTcpSocket::errorOccurred, this, &ServiceIpc::onSocketError);
  // Bytes that arrived while the attempt waited to be resumed raised no readyRead we could see.
  if (socket->bytesAvailable() > 0) readAvailable();
}

void ServiceIpc::readAvailable() {
  if (!m_socket) return;
  const auto lines = m_reader.feed(m_socket->readAll());
  if (!lines) {
    onReadError();
    return;
  }
  for (const QString& line : *lines) onMessage(line);
}

void ServiceIpc::onReadError() {
  appLog(m_reader.error() == Utf8LineReader::Error::LineTooLong
             ? QStringLiteral("[IPC] Line too long")
             : QStringLiteral("[IPC] Socket error: Invalid UTF-8 data"));
  handleDisconnect();
}

void ServiceIpc::onSocketClosed() {
  readAvailable();
  if (!m_socket) return;
  const auto lastLine = m_reader.finish();
  if (!lastLine) {
    appLog(QStringLiteral("[IPC] Socket error: Unfinished UTF-8 sequence at the end of the data"));
    handleDisconnect();
    return;
  }
  onMessage(*lastLine);
  appLog(QStringLiteral("[IPC] Socket closed"));
  handleDisconnect();
}

void ServiceIpc::onSocketError() {
  // The peer closing its side is the end of the stream, reported by `disconnected`.
  if (!m_socket || m_socket->error() == QAbstractSocket::RemoteHostClosedError) return;
  appLog(QStringLiteral("[IPC] Socket error: ") + m_socket->errorString());
  handleDisconnect();
}

void ServiceIpc::onMessage(const QString& line) {
  DaemonMessage message = readDaemonLine(line);
  switch (message.kind) {
    case DaemonMessage::Kind::Empty:
      return;
    case DaemonMessage::Kind::Unusable:
      appLog(QStringLiteral("[IPC] Parse error: ") + message.problem);
      return;
    case DaemonMessage::Kind::Event:
      postEvent(std::move(message.object));
      return;
    case DaemonMessage::Kind::Response:
      break;
  }
  if (!message.id) return;
  const auto waiting = m_pending.find(*message.id);
  if (waiting == m_pending.end()) return;  // timed out, or never asked for
  const auto command = waiting->second;
  m_pending.erase(waiting);
  command->resolve(std::move(message.object));
}

void ServiceIpc::postEvent(ordered_json event) {
  QMetaObject::invokeMethod(
      this, [this, event = std::move(event)] { emit events(event); }, Qt::QueuedConnection);
}

QCoro::Task<ordered_json> ServiceIpc::sendCommand(ordered_json command) {
  if (!m_socket) throw Failure::badState(QStringLiteral("Not connected to daemon"));

  const std::string id = std::to_string(m_requestCounter++);
  command.erase("id");
  command["id"] = id;
  auto pending = std::make_shared<PendingCommand>();
  m_pending.emplace(id, pending);

  QByteArray line =
      QByteArray::fromStdString(command.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
  line.append('\n');
  // A socket error while flushing closes the connection at once and fails this command with the
  // others as "Connection lost"; the socket itself is deleted only later.
  QTcpSocket* socket = m_socket;
  if (socket->write(line) != line.size()) {
    m_pending.erase(id);
    throw Failure::system(socket->errorString());
  }
  socket->flush();

  QPointer<ServiceIpc> self(this);
  co_await pending->wait(m_timing.commandTimeout,
                         Failure::timeout(QStringLiteral("Command timed out: ") + typeOf(command)));
  if (self) self->m_pending.erase(id);
  co_return pending->take();
}

QCoro::Task<ordered_json> ServiceIpc::vpnConnect(ordered_json config, QString serverIp, QString gateway,
                                                 bool protect) {
  ordered_json command = {{"type", "connect"},
                          {"config", std::move(config)},
                          {"server_ip", serverIp.toStdString()},
                          {"gateway", gateway.toStdString()}};
  if (protect) command["protect"] = true;
  return sendCommand(std::move(command));
}

QCoro::Task<ordered_json> ServiceIpc::vpnDisconnect() {
  return sendCommand(ordered_json{{"type", "disconnect"}});
}

void ServiceIpc::handleDisconnect() {
  if (m_disposed) return;
  dropSocket();
  failPending(QStringLiteral("Connection lost"));
  postEvent(disconnectedEvent(QStringLiteral("service_disconnected")));
  scheduleReconnect();
}

void ServiceIpc::scheduleReconnect() {
  if (m_disposed) return;
  m_reconnectTimer.start(m_reconnectDelay * m_timing.reconnectUnit);
}

void ServiceIpc::dispose() {
  m_disposed = true;
  m_reconnectTimer.stop();
  dropSocket();
  failPending(QStringLiteral("Disposed"));
}

void ServiceIpc::dropSocket() {
  if (!m_socket) return;
  QTcpSocket* socket = m_socket;
  m_socket = nullptr;
  socket->disconnect(this);
  socket->abort();
  // Deleted later: this may run inside one of the socket's own signals.
  socket->deleteLater();
}

void ServiceIpc::failPending(const QString& message) {
  const auto pending = std::exchange(m_pending, {});
  for (const auto& [id, command] : pending) command->fail(Failure::badState(message));
}
