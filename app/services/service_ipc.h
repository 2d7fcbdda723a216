#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/daemon_owner.h"
#include "services/daemon_peer.h"
#include "services/utf8_line_reader.h"

class PendingCommand;
class QTcpSocket;

// The waits of the daemon client; tests shorten them.
struct ServiceIpcTiming {
  std::chrono::milliseconds connectTimeout{std::chrono::seconds(3)};
  std::chrono::milliseconds commandTimeout{std::chrono::seconds(60)};
  // The reconnect delays are 1, 2, 4, 8 and 10 times this.
  std::chrono::milliseconds reconnectUnit{std::chrono::seconds(1)};
};

// The app's one client of the daemon's control endpoint: one JSON object per line over TCP. It
// sends commands and matches each response to its command by id, hands every other object that
// arrives to the listeners of `events`, and when the connection cannot be made or is lost it keeps
// reconnecting on its own with a growing delay (1, 2, 4, 8, then 10 delay units).
//
// Before it sends anything on a new connection it makes sure that the socket at the other end
// belongs to the daemon's owner (root on a Mac). A connection to any other program is closed at
// once and counts as a failed attempt: it logs "[IPC] Connect failed: The service on
// 127.0.0.1:23580 is not the Ostrivel daemon", posts that text as the reason of a "disconnected"
// event (so the home screen shows it) and reconnects with the usual delays.
//
// A line from the daemon is read within bounds: at most Utf8LineReader::kMaxLineBytes (a longer
// one ends the connection like a read error, logged "[IPC] Line too long"), and at most the values
// and depth of json_bounds.h (else it is an unusable line).
//
// Everything runs on the thread's event loop. Events are emitted one turn of the loop after they
// arrive, in arrival order, and a response reaches its caller only after the events that arrived
// before it.
//
// Failures are thrown as `Failure`: "Bad state: Not connected to daemon", "Bad state: Connection
// lost", "Bad state: Disposed", "TimeoutException: Command timed out: <type>", or the socket's own
// description of a write failure.
class ServiceIpc : public QObject {
  Q_OBJECT

 public:
  using Timing = ServiceIpcTiming;

  explicit ServiceIpc(QHostAddress host = QHostAddress(QHostAddress::LocalHost), quint16 port = 23580,
                      Timing timing = {}, DaemonOwner owner = platformDaemonOwner, QObject* parent = nullptr);
  ~ServiceIpc() override;

  // True when a connection is open at the end. A failed attempt schedules a reconnection.
  QCoro::Task<bool> connect();

  // Sends `command` (which carries its "type") with the next id as its last key and returns the
  // whole response, whatever its "success".
  QCoro::Task<nlohmann::ordered_json> sendCommand(nlohmann::ordered_json command);
  // With `protect`, the request asks for leak protection; without, it is the plain request.
  QCoro::Task<nlohmann::ordered_json> vpnConnect(nlohmann::ordered_json config, QString serverIp,
                                                 QString gateway, bool protect = false);
  QCoro::Task<nlohmann::ordered_json> vpnDisconnect();

  // The text to show when the latest attempt found another program on the daemon's endpoint;
  // empty when it did not.
  QString refusal() const { return m_refusal; }

  // Ends the client for good: no connection, no reconnection, waiting commands fail with
  // "Disposed", no further events.
  void dispose();

 signals:
  // Every received object that is not a response, and the client's own events, never sent on the
  // wire: the lost-connection event
  // {"type":"stateChanged","vpn_state":"disconnected","reason":"service_disconnected"} and the
  // same with the refusal text as "reason" when an attempt found another program.
  void events(const nlohmann::ordered_json& event);

 private:
  void adopt(QTcpSocket* socket);
  void readAvailable();
  void onSocketClosed();
  void onSocketError();
  void onMessage(const QString& line);
  void onReadError();
  void postEvent(nlohmann::ordered_json event);
  void handleDisconnect();
  void scheduleReconnect();
  void dropSocket();
  void failPending(const QString& message);

  const QHostAddress m_host;
  const quint16 m_port;
  const Timing m_timing;
  const DaemonOwner m_owner;

  QPointer<QTcpSocket> m_socket;
  Utf8LineReader m_reader;
  qint64 m_requestCounter = 1;
  bool m_disposed = false;
  QTimer m_reconnectTimer;
  int m_reconnectDelay = 1;
  std::map<std::string, std::shared_ptr<PendingCommand>> m_pending;
  QString m_refusal;
};
