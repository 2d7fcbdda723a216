/*
 * Opens a TCP connection to the local host and sends the daemon a JSON ping, each step with its
 * own 2-second deadline. Both loops wait for a Qt signal for the time left on the deadline, and
 * they stop when that time runs out or a wait ends with no signal.
 */
#include "doctor/loopback.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <chrono>

using namespace std::chrono_literals;

QCoro::Task<std::unique_ptr<QTcpSocket>> openLoopback(quint16 port) {
  auto socket = std::make_unique<QTcpSocket>();
  const QDeadlineTimer deadline(2s);
  socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  // Waiting for the state rather than for "connected" lets a refusal answer at once.
  while (socket->state() != QAbstractSocket::ConnectedState && socket->state() != QAbstractSocket::UnconnectedState) {
    // Rounding up keeps a last fraction of a millisecond from turning into a zero-length wait.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
    if (remaining <= 0ms) break;
    const auto changed = co_await qCoro(socket.get(), &QAbstractSocket::stateChanged, remaining);
    if (!changed) break;
  }
  // A socket still connecting at the deadline is dropped, and the caller gets null.
  if (socket->state() != QAbstractSocket::ConnectedState) co_return std::unique_ptr<QTcpSocket>();
  co_return socket;
}

QCoro::Task<bool> answersPing(QTcpSocket& socket) {
  socket.write("{\"type\":\"ping\"}\n");
  socket.flush();
  const QDeadlineTimer deadline(2s);
  while (!socket.canReadLine() && socket.state() == QAbstractSocket::ConnectedState) {
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
    if (remaining <= 0ms) break;
    const auto ready = co_await qCoro(&socket, &QIODevice::readyRead, remaining);
    if (!ready) break;
  }
  // Any whole line counts as an answer. Its content is not checked, and it is left unread on the
  // socket.
  co_return socket.canReadLine();
}
