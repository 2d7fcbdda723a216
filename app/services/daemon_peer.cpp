#include "services/daemon_peer.h"

#include <socket_owner.h>

#include "services/precise_sleep.h"

using namespace std::chrono_literals;

QString notTheDaemonText(const QHostAddress& host, quint16 port) {
  return QStringLiteral("The service on %1:%2 is not the Ostrivel daemon").arg(host.toString()).arg(port);
}

QCoro::Task<bool> isDaemonPeer(qintptr descriptor, DaemonOwner owner, QDeadlineTimer deadline) {
  const std::optional<uid_t> expected = owner();
  if (!expected) co_return false;
  for (;;) {
    const std::optional<uid_t> found = ostrivel::socket_owner::peerOwner(int(descriptor));
    if (found) co_return *found == *expected;
    if (deadline.hasExpired()) co_return false;
    co_await preciseSleep(5ms);
  }
}
