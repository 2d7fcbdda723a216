#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>

// One running app per user. The first start takes a lock file and listens on a local socket beside
// it; a later start finds the lock taken, asks the running app to show its window, and ends. A lock
// left by an app that died is taken over (its process no longer runs).
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `folder` holds the lock and the socket: the user's own temporary folder (per user on macOS);
  // the names carry the user's id as well, for systems where that folder is shared.
  explicit SingleInstance(const QString& folder, QObject* parent = nullptr);

  // True when this process is now the one instance and listens for later starts.
  bool claim();
  // From a later start: asks the running instance to show its window. False when none answered
  // within `timeout` (it may still be starting, so connecting is retried until then).
  bool askRunningToShow(std::chrono::milliseconds timeout);

  QString socketPath() const { return m_socketPath; }

 signals:
  void showRequested();

 private:
  void onNewConnection();

  QString m_socketPath;
  QLockFile m_lock;
  QLocalServer m_server;
};
