#include "tray/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <unistd.h>

namespace {

// The one request and its answer.
constexpr char kShow[] = "show\n";
constexpr char kShown[] = "shown\n";

QString baseName(const QString& folder) {
  return QDir(folder).filePath(QStringLiteral("ostrivel-%1").arg(getuid()));
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_socketPath(baseName(folder) + QStringLiteral(".sock")),
      m_lock(baseName(folder) + QStringLiteral(".lock")) {
  // Held for the whole run: never stale by age, only when its process is gone.
  m_lock.setStaleLockTime(0);
  m_server.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

bool SingleInstance::claim() {
  if (!m_lock.tryLock()) return false;
  // A socket file left by an instance that died; nobody listens on it while we hold the lock.
  QLocalServer::removeServer(m_socketPath);
  if (!m_server.listen(m_socketPath)) {
    qWarning().noquote() << "[App] Cannot listen for later starts:" << m_server.errorString();
  }
  return true;
}

bool SingleInstance::askRunningToShow(std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (socket.waitForConnected(int(deadline.remainingTime()))) {
      socket.write(kShow);
      while (socket.bytesAvailable() < qint64(sizeof(kShown) - 1) &&
             socket.waitForReadyRead(int(deadline.remainingTime()))) {
      }
      return socket.readAll() == kShown;
    }
    // The running instance holds the lock but may not listen yet.
    QThread::msleep(50);
  }
  return false;
}

void SingleInstance::onNewConnection() {
  while (QLocalSocket* socket = m_server.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      if (socket->readLine() == kShow) {
        qDebug().noquote() << "[App] Started again: showing the window";
        emit showRequested();
        socket->write(kShown);
      }
      socket->disconnectFromServer();
    });
  }
}
