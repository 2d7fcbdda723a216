#pragma once

#include <sys/types.h>

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <optional>

// The uid the daemon's control socket must belong to: the user launchd runs the daemon as. Asked
// at every check; nothing when it cannot be told, and then no listener is trusted. The app's
// platform answers (platform/daemon_owner.h); tests give their own.
using DaemonOwner = std::function<std::optional<uid_t>()>;

// What the app shows when another program holds the daemon's control endpoint.
QString notTheDaemonText(const QHostAddress& host, quint16 port);

// Whether the listener at the other end of the connected TCP socket `descriptor` belongs to the
// daemon's owner. The kernel lists that end only once the listener has taken the connection in
// (accept), so it is looked for again until `deadline`; still not found then, or of another
// owner, it is not the daemon.
QCoro::Task<bool> isDaemonPeer(qintptr descriptor, DaemonOwner owner, QDeadlineTimer deadline);
